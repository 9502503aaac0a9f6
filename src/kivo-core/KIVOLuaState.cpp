#include "kivo-core/KIVOLuaState.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-base/QXAssert.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-util/maths/QXSaturate.h"

#include <cstdint>
#include <new>

namespace {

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

namespace {

// The call below the message handler at `base`, which it takes away.
int CallUnderHandler(lua_State* L, int base, int argumentCount, int resultCount) {
	const int status = lua_pcall(L, argumentCount, resultCount, base);
	if (status == 0) {
		lua_remove(L, base);
	} else {
		// Lua runs no message handler for a memory error, nor for one raised
		// while handling another: nobody has reported those yet
		KIVOLuaState state(L);
		if (status == LUA_ERRMEM || status == LUA_ERRERR) KIVOLuaRuntime::ReportUnhandledError(state);
		lua_settop(L, base - 1);
	}
	return status;
}

} // namespace

int KIVOLuaState::ProtectedCall(int argumentCount, int resultCount) const {
	const int base = ToAbsoluteIndex(-(argumentCount + 1));
	KIVOLuaState state(mState);
	KIVOLuaRuntime::PushTracebackHandler(state);
	lua_insert(mState, base);
	return CallUnderHandler(mState, base, argumentCount, resultCount);
}

namespace {

struct Collection {
	int what;
	int data;
	int status;
};

// Registry keys of the collection step and the message handler, made with
// the state (or by the first collection of a state made elsewhere): a
// collection allocates nothing before the step.
char sCollectKey;
char sCollectHandlerKey;

int Collect(lua_State* L) {
	const Collection* collection = static_cast<const Collection*>(lua_touserdata(L, 1));
	lua_gc(L, collection->what, collection->data);
	return 0;
}

// inside lua_cpcall, so that making the functions cannot run out of memory unprotected
int KeepCollectionFunctions(lua_State* L) {
	KIVOLuaState state(L);
	state.Reserve(2);
	lua_pushlightuserdata(L, &sCollectKey);
	lua_pushcfunction(L, Collect);
	lua_rawset(L, LUA_REGISTRYINDEX);
	lua_pushlightuserdata(L, &sCollectHandlerKey);
	KIVOLuaRuntime::PushTracebackHandler(state);
	lua_rawset(L, LUA_REGISTRYINDEX);
	return 0;
}

int CollectWithHandler(lua_State* L) {
	Collection* collection = static_cast<Collection*>(lua_touserdata(L, 1));
	KeepCollectionFunctions(L);
	KIVOLuaState state(L);
	state.Reserve(3);
	lua_pushcfunction(L, Collect);
	lua_pushlightuserdata(L, collection);
	collection->status = state.ProtectedCall(1, 0);
	return 0;
}

} // namespace

void KIVOLuaState::PrepareCollections() const {
	// a state too short of memory for them makes them at its first collection
	if (lua_cpcall(mState, KeepCollectionFunctions, nullptr) != 0) lua_pop(mState, 1);
}

int KIVOLuaState::ProtectedCollect(int what, int data) const {
	// a stop a script's code has not heard yet waits for Lua code: a
	// finalizer's, or the script's own after the collection
	KIVOLuaInterrupt::LuaCodeOnly luaCodeOnly(mState);
	Collection collection = {what, data, 0};
	// three values fit in the room every frame of a state has, so pushing
	// them cannot fail
	if (lua_gettop(mState) + 3 <= LUA_MINSTACK) {
		lua_pushlightuserdata(mState, &sCollectHandlerKey);
		lua_rawget(mState, LUA_REGISTRYINDEX);
		if (lua_type(mState, -1) == LUA_TFUNCTION) {
			const int base = lua_gettop(mState);
			lua_pushlightuserdata(mState, &sCollectKey);
			lua_rawget(mState, LUA_REGISTRYINDEX);
			lua_pushlightuserdata(mState, &collection);
			return CallUnderHandler(mState, base, 1, 0);
		}
		lua_pop(mState, 1);
	}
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

KIVOScopedLuaState::KIVOScopedLuaState(const KIVOLuaState& state) : KIVOLuaState(state) {
	if (mState) mRestoreTop = lua_gettop(mState);
}

KIVOScopedLuaState::KIVOScopedLuaState(KIVOScopedLuaState&& other) : KIVOLuaState(other), mRestoreTop(other.mRestoreTop) {
	other.mState = nullptr;
}

KIVOScopedLuaState::~KIVOScopedLuaState() {
	if (mState && lua_gettop(mState) != mRestoreTop) lua_settop(mState, mRestoreTop);
}
