#include "kivo-core/KIVOLuaState.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-base/QXAssert.h"
#include "qx-util/QXBase64Reader.h"
#include "qx-util/QXBase64Writer.h"
#include "qx-util/QXBlockCodec.h"
#include "qx-util/QXDeflateReader.h"
#include "qx-util/QXDeflateWriter.h"
#include "qx-util/QXHexReader.h"
#include "qx-util/QXHexWriter.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-util/QXMemStream.h"
#include "qx-util/QXSaturate.h"
#include "qx-vfs/qx_functions.h"

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// The engine functions' singletons are gone while the state closes at
// teardown, yet finalizers still run script code that may call them: there
// a call does nothing. Off only while that close runs.
std::atomic<bool> sEngineFunctionsLive {true};

// Each registered function is called through a guard of its own, which
// finds the function in its slot: the live path costs a flag test and no
// upvalue read, so a class function costs what a bare one does.
constexpr size_t kGuardSlots = 4096;
lua_CFunction sGuardedFunctions[kGuardSlots];

template <size_t Slot>
int CallInSlotWhileContextLives(lua_State* L) {
	if (!sEngineFunctionsLive.load(std::memory_order_relaxed)) return 0;
	return sGuardedFunctions[Slot](L);
}

template <size_t... Slots>
constexpr std::array<lua_CFunction, sizeof...(Slots)> MakeSlotGuards(std::index_sequence<Slots...>) {
	return {{&CallInSlotWhileContextLives<Slots>...}};
}

constexpr std::array<lua_CFunction, kGuardSlots> kSlotGuards = MakeSlotGuards(std::make_index_sequence<kGuardSlots>());

// The guard of a function once all slots are taken: the function is the
// closure's last upvalue (after its class's name, when it has one).
int CallWhileContextLives(lua_State* L) {
	if (!sEngineFunctionsLive.load(std::memory_order_relaxed)) return 0;
	const int upvalue = lua_type(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA ? 1 : 2;
	return reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(upvalue)))(L);
}

// The class whose methods are being registered; each of them keeps its name
// as its first upvalue, which only the refusal of a bad self reads.
const char* sRegisteringClass = nullptr;

// The source of the chunk whose functions wrap engine methods for scripts;
// never destroyed, as finalizers may still report while the process exits.
std::string& WrapperChunk() {
	static std::string* const chunk = new std::string;
	return *chunk;
}

bool IsWrapperLevel(lua_State* L, int level) {
	lua_Debug info;
	return !WrapperChunk().empty() && lua_getstack(L, level, &info) && lua_getinfo(L, "S", &info) && info.source &&
		WrapperChunk() == info.source;
}

// The parameter of the wrapper's frame that holds what the stack position
// holds (nil for a missing value); 0 when none does.
int WrapperParameterOf(lua_State* L, lua_Debug& wrapper, int position) {
	const bool missing = position > lua_gettop(L);
	if (!lua_checkstack(L, 1)) return 0;
	for (int local = 1;; ++local) {
		const char* name = lua_getlocal(L, &wrapper, local);
		if (!name) return 0;
		const bool parameter = name[0] != '(';
		const bool same = missing ? lua_isnil(L, -1) : lua_rawequal(L, -1, position) != 0;
		lua_pop(L, 1);
		if (!parameter) return 0;
		if (same) return local;
	}
}

bool IsMethodCall(const lua_Debug& info) {
	return info.namewhat && strcmp(info.namewhat, "method") == 0;
}

// The call of the running function as the script made it: where the script
// stands ("file:line: "), the position it counts for a stack position (a
// method's self is argument 0), and the name it called. Calls forwarded by
// wrappers are told as the script made them to the outermost wrapper.
struct ScriptCall {
	char where[LUA_IDSIZE + 16] = "";
	int position = 0;
	bool method = false;
	const char* name = nullptr;
};

ScriptCall DescribeScriptCall(lua_State* L, int position) {
	ScriptCall call;
	call.position = position;
	lua_Debug info;
	if (lua_getstack(L, 0, &info) && lua_getinfo(L, "n", &info)) {
		call.method = IsMethodCall(info);
		call.name = info.name;
	}
	int level = 1;
	while (IsWrapperLevel(L, level)) ++level;
	lua_Debug wrapper;
	if (level > 1 && lua_getstack(L, level - 1, &wrapper)) {
		if (const int parameter = WrapperParameterOf(L, wrapper, position)) {
			call.position = parameter;
			call.method = lua_getinfo(L, "n", &wrapper) && IsMethodCall(wrapper);
			call.name = wrapper.name;
		}
	}
	if (call.method) --call.position;
	if (lua_getstack(L, level, &info) && lua_getinfo(L, "Sl", &info) && info.currentline > 0) {
		snprintf(call.where, sizeof(call.where), "%s:%d: ", info.short_src, info.currentline);
	}
	return call;
}

// The slot guard of the function, the same for each registration of it;
// null once the slots are all taken.
lua_CFunction SlotGuardFor(lua_CFunction function) {
	static std::mutex mutex;
	static std::unordered_map<lua_CFunction, size_t> slots;
	std::lock_guard<std::mutex> hold(mutex);
	const auto found = slots.find(function);
	if (found != slots.end()) return kSlotGuards[found->second];
	if (slots.size() == kGuardSlots) return nullptr;
	const size_t slot = slots.size();
	sGuardedFunctions[slot] = function;
	slots.emplace(function, slot);
	return kSlotGuards[slot];
}

// Reads t[k] with t and k on top of the stack; run in a protected call when
// t may have an __index metamethod that raises.
int GetFieldProtected(lua_State* L) {
	lua_gettable(L, 1);
	return 1;
}

// t[k] = v with t, k and v on top of the stack; run in a protected call when
// t may have a __newindex that raises, or is a userdata without one.
int SetFieldProtected(lua_State* L) {
	lua_settable(L, 1);
	return 0;
}

// The string at the index, when it is one the codecs can take whole.
const char* CodecInput(lua_State* L, int index, uint32_t& length) {
	if (lua_type(L, index) != LUA_TSTRING) return nullptr;
	size_t size = 0;
	const char* bytes = lua_tolstring(L, index, &size);
	if (size == 0 || size > UINT32_MAX) return nullptr;
	length = static_cast<uint32_t>(size);
	return bytes;
}

void PushStreamContents(const KIVOLuaState& state, QXMemStream& stream) {
	const uint32_t size = stream.GetLength();
	void* buffer = qx_malloc(size ? size : 1);
	QX_ASSERT(buffer);
	stream.SetCursor(0);
	const uint32_t read = stream.ReadBytes(buffer, size);
	state.Push(buffer, read);
	qx_free(buffer);
}

} // namespace

int KIVOLuaState::ToAbsoluteIndex(int index) const {
	// pseudo-indices (registry, globals, upvalues) are absolute already
	if (index < 0 && index > LUA_REGISTRYINDEX) return lua_gettop(mState) + index + 1;
	return index;
}

void KIVOLuaState::Reserve(int count) const {
	const bool hasRoom = lua_checkstack(mState, count) != 0;
	QX_ASSERT(hasRoom);
}

void KIVOLuaState::RegisterFunctions(const luaL_Reg* functions) const {
	Reserve(3);
	const int named = sRegisteringClass ? 1 : 0;
	for (; functions->name; ++functions) {
		if (named) lua_pushstring(mState, sRegisteringClass);
		if (lua_CFunction guard = SlotGuardFor(functions->func)) {
			lua_pushcclosure(mState, guard, named);
		} else {
			lua_pushlightuserdata(mState, reinterpret_cast<void*>(functions->func));
			lua_pushcclosure(mState, CallWhileContextLives, named + 1);
		}
		lua_setfield(mState, -2, functions->name);
	}
}

const char* KIVOLuaState::SetRegisteringClass(const char* name) {
	return std::exchange(sRegisteringClass, name);
}

void KIVOLuaState::SetWrapperChunk(const char* source) {
	WrapperChunk() = source ? source : "";
}

void KIVOLuaState::SetEngineFunctionsLive(bool live) {
	sEngineFunctionsLive.store(live, std::memory_order_relaxed);
}

void KIVOLuaState::PushCopy(int index) const {
	Reserve(1);
	lua_pushvalue(mState, index);
}

void KIVOLuaState::BringToTop(int index) const {
	index = ToAbsoluteIndex(index);
	PushCopy(index);
	lua_remove(mState, index);
}

bool KIVOLuaState::IsIndexable(int index) const {
	const int type = lua_type(mState, index);
	return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

const char* KIVOLuaState::TypeCodeName(int type) {
	switch (type) {
		case LUA_TNONE: return "none";
		case LUA_TNIL: return "nil";
		case LUA_TBOOLEAN: return "boolean";
		case LUA_TLIGHTUSERDATA: return "lightuserdata";
		case LUA_TNUMBER: return "number";
		case LUA_TSTRING: return "string";
		case LUA_TTABLE: return "table";
		case LUA_TFUNCTION: return "function";
		case LUA_TUSERDATA: return "userdata";
		case LUA_TTHREAD: return "coroutine";
		default: return "unknown";
	}
}

bool KIVOLuaState::ReadOtherAsNumber(int index, lua_Number& number) const {
	const int type = lua_type(mState, index);
	if (type == LUA_TSTRING && lua_isnumber(mState, index)) {
		number = lua_tonumber(mState, index);
		return true;
	}
	// only arguments are told: a field or an upvalue has no position
	if (type > LUA_TNIL && index > 0) ReportTypeMismatch(index, LUA_TNUMBER);
	return false;
}

bool KIVOLuaState::ReadNumberArgOtherwise(int index, float& value) const {
	if (lua_type(mState, index) <= LUA_TNIL) return true;
	lua_Number number = 0;
	if (!ReadOtherAsNumber(index, number)) return false;
	value = NarrowToFloat(number);
	return true;
}

// Typed reads. A number costs a type test and the read; anything else goes
// the slow way. Integers go through the saturating conversion: a NaN or an
// out-of-range number must not reach a plain cast.
template <typename T, typename Convert>
T KIVOLuaState::ReadNumber(int index, T fallback, Convert convert) const {
	if (lua_type(mState, index) == LUA_TNUMBER) return convert(lua_tonumber(mState, index));
	lua_Number number = 0;
	return ReadOtherAsNumber(index, number) ? convert(number) : fallback;
}

template <>
double KIVOLuaState::ReadValue<double>(int index, double fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) { return number; });
}

template <>
float KIVOLuaState::ReadValue<float>(int index, float fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) { return NarrowToFloat(number); });
}

template <>
int32_t KIVOLuaState::ReadValue<int32_t>(int index, int32_t fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) { return QXSaturate<int32_t>(number); });
}

template <>
int16_t KIVOLuaState::ReadValue<int16_t>(int index, int16_t fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) {
		return static_cast<int16_t>(static_cast<uint16_t>(QXSaturate<int32_t>(number)));
	});
}

template <>
int8_t KIVOLuaState::ReadValue<int8_t>(int index, int8_t fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) {
		return static_cast<int8_t>(static_cast<uint8_t>(QXSaturate<int32_t>(number)));
	});
}

template <>
uint16_t KIVOLuaState::ReadValue<uint16_t>(int index, uint16_t fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) { return static_cast<uint16_t>(QXSaturate<int32_t>(number)); });
}

template <>
uint8_t KIVOLuaState::ReadValue<uint8_t>(int index, uint8_t fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) { return static_cast<uint8_t>(QXSaturate<int32_t>(number)); });
}

template <>
uint32_t KIVOLuaState::ReadValue<uint32_t>(int index, uint32_t fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) { return QXSaturate<uint32_t>(number); });
}

template <>
uint64_t KIVOLuaState::ReadValue<uint64_t>(int index, uint64_t fallback) const {
	return ReadNumber(index, fallback, [](lua_Number number) { return QXSaturate<uint64_t>(number); });
}

template <>
bool KIVOLuaState::ReadValue<bool>(int index, bool fallback) const {
	return lua_type(mState, index) == LUA_TBOOLEAN ? lua_toboolean(mState, index) != 0 : fallback;
}

template <>
const char* KIVOLuaState::ReadValue<const char*>(int index, const char* fallback) const {
	return lua_type(mState, index) == LUA_TSTRING ? lua_tostring(mState, index) : fallback;
}

template <>
KIVOUintPtr KIVOLuaState::ReadValue<KIVOUintPtr>(int index, KIVOUintPtr fallback) const {
	if (lua_type(mState, index) != LUA_TLIGHTUSERDATA) return fallback;
	return static_cast<KIVOUintPtr>(reinterpret_cast<uintptr_t>(lua_touserdata(mState, index)));
}

QXBox KIVOLuaState::ReadBox(int index) const {
	QXBox box;
	box.min.x = ReadValue<float>(index, 0.0f);
	box.min.y = ReadValue<float>(index + 1, 0.0f);
	box.min.z = ReadValue<float>(index + 2, 0.0f);
	box.max.x = ReadValue<float>(index + 3, 0.0f);
	box.max.y = ReadValue<float>(index + 4, 0.0f);
	box.max.z = ReadValue<float>(index + 5, 0.0f);
	return box;
}

QXColorVec KIVOLuaState::ReadColor(int index, float r, float g, float b, float a) const {
	return QXColorVec(ReadValue<float>(index, r), ReadValue<float>(index + 1, g), ReadValue<float>(index + 2, b),
		ReadValue<float>(index + 3, a));
}

uint32_t KIVOLuaState::ReadColor32(int index, float r, float g, float b, float a) const {
	return ReadColor(index, r, g, b, a).ToPackedRGBA();
}

char KIVOLuaState::sEngineUserdataTag;

void KIVOLuaState::ForgetPtrUserData(int index) const {
	SetPtrUserData(index, nullptr);
}

void KIVOLuaState::SetPtrUserData(int index, void* pointer) const {
	if (EngineUserdata* block = FindEngineUserdata(index)) block->pointer = pointer;
}

KIVOLuaObject* KIVOLuaState::ReadLuaObject(int index) const {
	return static_cast<KIVOLuaObject*>(ReadPtrUserData(index));
}

void KIVOLuaState::Push(const char* text) const {
	Reserve(1);
	if (text) {
		lua_pushstring(mState, text);
	} else {
		lua_pushnil(mState);
	}
}

void KIVOLuaState::Push(const void* data, size_t size) const {
	Reserve(1);
	lua_pushlstring(mState, static_cast<const char*>(data), size);
}

void KIVOLuaState::Push(KIVOUintPtr value) const {
	Reserve(1);
	lua_pushlightuserdata(mState, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

void KIVOLuaState::Push(KIVOLuaObject* object) const {
	if (!object) {
		Push();
		return;
	}
	KIVOLuaState state(mState);
	object->PushToLua(state);
}

void KIVOLuaState::Push(KIVOLuaRef& ref) const {
	KIVOLuaState state(mState);
	ref.PushValue(state);
}

void KIVOLuaState::PushPtrUserData(void* pointer) const {
	Reserve(1);
	void* block = lua_newuserdata(mState, sizeof(EngineUserdata));
	QX_ASSERT(block);
	new (block) EngineUserdata { pointer, &sEngineUserdataTag };
}

template <typename K>
void KIVOLuaState::PushFieldAt(int index, K key) const {
	Reserve(4);
	if (!IsIndexable(index)) {
		lua_pushnil(mState);
		return;
	}
	index = ToAbsoluteIndex(index);
	Push(key);
	ReplaceKeyWithField(index);
}

void KIVOLuaState::PushField(int index, const char* key) const {
	PushFieldAt(index, key);
}

void KIVOLuaState::PushField(int index, int key) const {
	PushFieldAt(index, static_cast<int32_t>(key));
}

void KIVOLuaState::ReplaceKeyWithField(int index) const {
	if (lua_type(mState, index) == LUA_TTABLE && !lua_getmetatable(mState, index)) {
		lua_rawget(mState, index);
		return;
	}
	// a metatable may raise from __index: read inside a protected call
	if (lua_type(mState, index) == LUA_TTABLE) lua_pop(mState, 1);
	lua_pushcfunction(mState, GetFieldProtected);
	lua_insert(mState, -2);
	lua_pushvalue(mState, index);
	lua_insert(mState, -2);
	if (ProtectedCall(2, 1) != 0) lua_pushnil(mState);
}

void KIVOLuaState::StoreTopInField(int index, const char* key) const {
	Reserve(4);
	if (lua_type(mState, index) == LUA_TTABLE && !lua_getmetatable(mState, index)) {
		lua_setfield(mState, index, key);
		return;
	}
	// a metatable may raise from __newindex, and a userdata may have none
	if (lua_type(mState, index) == LUA_TTABLE) lua_pop(mState, 1);
	lua_pushcfunction(mState, SetFieldProtected);
	lua_pushvalue(mState, index);
	lua_pushstring(mState, key);
	lua_pushvalue(mState, -4);
	lua_remove(mState, -5);
	ProtectedCall(3, 0);
}

bool KIVOLuaState::PushFieldOfType(int index, const char* key, int type) const {
	PushField(index, key);
	return KeepTopOfType(type);
}

bool KIVOLuaState::PushFieldOfType(int index, int key, int type) const {
	PushField(index, key);
	return KeepTopOfType(type);
}

bool KIVOLuaState::KeepTopOfType(int type) const {
	if (lua_type(mState, -1) == type) return true;
	lua_pop(mState, 1);
	return false;
}

STLString KIVOLuaState::ReadStringField(int index, const char* key, const char* fallback) const {
	if (PushFieldOfType(index, key, LUA_TSTRING)) {
		size_t length = 0;
		const char* text = lua_tolstring(mState, -1, &length);
		STLString value(text, length);
		lua_pop(mState, 1);
		return value;
	}
	return STLString(fallback ? fallback : "");
}

int KIVOLuaState::BeginTableWalk(int index) const {
	index = ToAbsoluteIndex(index);
	Reserve(3);
	lua_pushnil(mState);
	lua_pushnil(mState);
	lua_pushnil(mState);
	return index;
}

bool KIVOLuaState::StepTableWalk(int tableIndex) const {
	lua_pop(mState, 2);
	if (lua_next(mState, tableIndex) == 0) return false;
	Reserve(2);
	lua_pushvalue(mState, -2);
	lua_insert(mState, -2);
	return true;
}

void KIVOLuaState::PushTableCopy(int index) const {
	PushCopy(index);
	const int source = TopIndex();
	if (!lua_istable(mState, source)) {
		lua_pop(mState, 1);
		Push();
		return;
	}
	Reserve(6);
	lua_newtable(mState);
	const int copy = TopIndex();
	const int walk = BeginTableWalk(source);
	while (StepTableWalk(walk)) {
		lua_pushvalue(mState, -3);
		lua_pushvalue(mState, -2);
		lua_rawset(mState, copy);
	}
	if (lua_getmetatable(mState, source)) {
		lua_setmetatable(mState, copy);
	}
	lua_replace(mState, source);
}

bool KIVOLuaState::DecodeWith(int index, QXStreamReader& reader) const {
	uint32_t length = 0;
	const char* bytes = CodecInput(mState, index, length);
	if (!bytes) return false;
	QXMemStream result;
	QXBlockCodec::Decode(bytes, length, reader, result);
	PushStreamContents(*this, result);
	return true;
}

bool KIVOLuaState::EncodeWith(int index, QXStreamWriter& writer) const {
	uint32_t length = 0;
	const char* bytes = CodecInput(mState, index, length);
	if (!bytes) return false;
	QXMemStream result;
	QXBlockCodec::Encode(bytes, length, writer, result);
	PushStreamContents(*this, result);
	return true;
}

bool KIVOLuaState::DecodeBase64(int index) const {
	QXBase64Reader reader;
	return DecodeWith(index, reader);
}

bool KIVOLuaState::EncodeBase64(int index) const {
	QXBase64Writer writer;
	return EncodeWith(index, writer);
}

bool KIVOLuaState::DecodeHex(int index) const {
	QXHexReader reader;
	return DecodeWith(index, reader);
}

bool KIVOLuaState::EncodeHex(int index) const {
	QXHexWriter writer;
	return EncodeWith(index, writer);
}

bool KIVOLuaState::DeflateString(int index, int level, int windowBits) const {
	QXDeflateWriter writer;
	writer.SetCompressionLevel(level);
	writer.SetWindowBits(windowBits);
	return EncodeWith(index, writer);
}

bool KIVOLuaState::InflateString(int index, int windowBits) const {
	QXDeflateReader reader;
	reader.SetWindowBits(windowBits);
	return DecodeWith(index, reader);
}

namespace {
KIVOLuaState::SignatureRecorder sSignatureRecorder = nullptr;
}

void KIVOLuaState::SetSignatureRecorder(SignatureRecorder recorder) {
	sSignatureRecorder = recorder;
}

bool KIVOLuaState::MatchSignature(int firstIndex, const char* signature, bool report) const {
	const int first = ToAbsoluteIndex(firstIndex);
	if (sSignatureRecorder) sSignatureRecorder(first, signature);
	const int top = TopIndex();
	for (int offset = 0; signature[offset]; ++offset) {
		const int position = first + offset;
		const int found = position > top ? LUA_TNIL : lua_type(mState, position);
		int expected;
		switch (signature[offset]) {
			case 'B': expected = LUA_TBOOLEAN; break;
			case 'C': expected = LUA_TTHREAD; break;
			case 'F': expected = LUA_TFUNCTION; break;
			case 'L': expected = LUA_TLIGHTUSERDATA; break;
			case 'N': expected = LUA_TNUMBER; break;
			case 'S': expected = LUA_TSTRING; break;
			case 'T': expected = LUA_TTABLE; break;
			case 'U': expected = LUA_TUSERDATA; break;
			default: continue;
		}
		if (found != expected) {
			if (report) ReportTypeMismatch(position, expected);
			return false;
		}
	}
	return true;
}

void KIVOLuaState::ReportTypeMismatch(int position, int expected) const {
	const int found = position > TopIndex() ? LUA_TNIL : lua_type(mState, position);
	const ScriptCall call = DescribeScriptCall(mState, position);
	KIVOLogReportAt(mState, call.where, KIVO_ParamTypeMismatch_DSS, call.position, TypeCodeName(expected), TypeCodeName(found));
}

bool KIVOLuaState::CheckNumberArgs(int first, int last) const {
	const int top = TopIndex();
	for (int position = first; position <= last && position <= top; ++position) {
		lua_Number number = 0;
		const int type = lua_type(mState, position);
		if (type != LUA_TNUMBER && type != LUA_TNIL && !ReadOtherAsNumber(position, number)) return false;
	}
	return true;
}

int KIVOLuaState::ProtectedCall(int argumentCount, int resultCount) const {
	const int base = ToAbsoluteIndex(-(argumentCount + 1));
	KIVOLuaState state(mState);
	KIVOLuaRuntime::PushTracebackHandler(state);
	lua_insert(mState, base);
	const int status = lua_pcall(mState, argumentCount, resultCount, base);
	if (status == 0) {
		lua_remove(mState, base);
	} else {
		// Lua runs no message handler for a memory error, nor for one raised
		// while handling another: nobody has reported those yet
		if (status == LUA_ERRMEM || status == LUA_ERRERR) KIVOLuaRuntime::ReportUnhandledError(state);
		lua_settop(mState, base - 1);
	}
	return status;
}

namespace {

struct Collection {
	int what;
	int data;
	int status;
};

int Collect(lua_State* L) {
	const Collection* collection = static_cast<const Collection*>(lua_touserdata(L, 1));
	lua_gc(L, collection->what, collection->data);
	return 0;
}

// inside lua_cpcall, so that pushing the call's function cannot run out of memory unprotected
int CollectWithHandler(lua_State* L) {
	Collection* collection = static_cast<Collection*>(lua_touserdata(L, 1));
	KIVOLuaState state(L);
	state.Reserve(2);
	lua_pushcfunction(L, Collect);
	lua_pushlightuserdata(L, collection);
	collection->status = state.ProtectedCall(1, 0);
	return 0;
}

} // namespace

int KIVOLuaState::ProtectedCollect(int what, int data) const {
	Collection collection = {what, data, 0};
	const int status = lua_cpcall(mState, CollectWithHandler, &collection);
	if (status == 0) return collection.status;
	KIVOLuaState state(mState);
	KIVOLuaRuntime::ReportUnhandledError(state);
	lua_pop(mState, 1);
	return status;
}

int KIVOLuaState::RunChunk(const void* data, size_t size, int argumentCount, int resultCount) const {
	Reserve(3);
	lua_pushstring(mState, "loadstring");
	lua_rawget(mState, LUA_GLOBALSINDEX);
	Push(data, size);
	// a failing loadstring (not a function, out of memory) leaves nothing:
	// its nil then fails the call below, which reports it
	if (ProtectedCall(1, 1) != 0) lua_pushnil(mState);
	if (argumentCount > 0) lua_insert(mState, -(argumentCount + 1));
	return ProtectedCall(argumentCount, resultCount);
}

bool KIVOLuaState::ReportCallError(QXVfsHandle* file, int status) const {
	if (status == 0) return false;
	if (lua_isstring(mState, -1)) {
		QXLogOut::PrintTo(file, "-- %s\n", lua_tostring(mState, -1));
	}
	lua_pop(mState, 1);
	return true;
}

int KIVOLuaState::CallLoadedChunk(int loadStatus) const {
	if (ReportCallError(KIVOLuaRuntime::ErrorOutput(), loadStatus)) return loadStatus;
	return ProtectedCall(0, 0);
}

STLString KIVOLuaState::FormatStackTrace(int startLevel) const {
	// the first levels, then the last ones: deep recursion stays readable
	const int firstLevels = 12;
	const int lastLevels = 10;

	STLString trace("stack traceback:");
	lua_Debug info;
	int level = startLevel;
	bool skipped = false;
	while (lua_getstack(mState, level, &info)) {
		if (level >= firstLevels && !skipped) {
			skipped = true;
			lua_Debug probe;
			if (lua_getstack(mState, level + lastLevels + 1, &probe)) {
				trace.append("\n\t...");
				while (lua_getstack(mState, level + lastLevels, &probe)) ++level;
				continue;
			}
		}
		lua_getinfo(mState, "Snl", &info);
		trace.append("\n\t");
		trace.append(info.short_src);
		if (info.currentline > 0) trace.append_format(":%d", info.currentline);
		if (*info.namewhat != '\0') {
			trace.append_format(" in function '%s'", info.name);
		} else if (*info.what == 'm') {
			trace.append(" in main chunk");
		} else if (*info.what == 'C' || *info.what == 't') {
			trace.append(" ?");
		} else {
			trace.append_format(" in function <%s:%d>", info.short_src, info.linedefined);
		}
		++level;
	}
	trace.append("\n");
	return trace;
}

void KIVOLuaState::WriteStackTrace(QXVfsHandle* file, int startLevel) const {
	const STLString trace = FormatStackTrace(startLevel);
	QXLogOut::PrintTo(file, "%s", trace.c_str());
}

void KIVOLuaState::RefuseForeignSelf(const std::type_info& expected) const {
	// the class the script took the method from, else the one the method
	// reads; copied out first: the error leaves this frame without running
	// anything that would free the demangler's block
	char name[128];
	if (lua_type(mState, lua_upvalueindex(1)) == LUA_TSTRING) {
		snprintf(name, sizeof(name), "%s", lua_tostring(mState, lua_upvalueindex(1)));
	} else {
		int status = 0;
		char* demangled = abi::__cxa_demangle(expected.name(), nullptr, nullptr, &status);
		snprintf(name, sizeof(name), "%s", demangled && status == 0 ? demangled : expected.name());
		free(demangled);
	}
	// Lua's own message for a bad argument, as the script made the call
	const ScriptCall call = DescribeScriptCall(mState, 1);
	Reserve(2);
	const char* problem = lua_pushfstring(mState, "%s expected, got %s", name, luaL_typename(mState, 1));
	if (call.method && call.position == 0) {
		lua_pushfstring(mState, "%scalling '%s' on bad self (%s)", call.where, call.name ? call.name : "?", problem);
	} else {
		lua_pushfstring(mState, "%sbad argument #%d to '%s' (%s)", call.where, call.position, call.name ? call.name : "?", problem);
	}
	lua_error(mState);
}

void KIVOLuaState::LogBadCast(int index, const char* typeName) const {
	KIVOLogReport(mState, KIVO_BadCast_DS, ToAbsoluteIndex(index), typeName);
}

KIVOScopedLuaState::KIVOScopedLuaState(const KIVOLuaState& state) : KIVOLuaState(state) {
	if (mState) mRestoreTop = lua_gettop(mState);
}

KIVOScopedLuaState::KIVOScopedLuaState(KIVOScopedLuaState&& other) : KIVOLuaState(other), mRestoreTop(other.mRestoreTop) {
	other.mState = nullptr;
}

KIVOScopedLuaState::~KIVOScopedLuaState() {
	if (mState && lua_gettop(mState) != mRestoreTop) lua_settop(mState, mRestoreTop);
}
