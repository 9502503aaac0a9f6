#ifndef KIVO_LUA_STATE_H
#define KIVO_LUA_STATE_H

#include "qx-util/maths/QXBox.h"
#include "qx-util/color/QXColorVec.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/streams/STLString.h"

#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

class KIVOLuaObject;
class KIVOLuaRef;
class QXStreamReader;
class QXStreamWriter;
class QXVfsHandle;

// A pointer-sized unsigned value that travels to Lua as light userdata (member
// ids of serialized objects). On this platform uintptr_t is the same type as
// uint64_t, which scripts pass as numbers, so the two need distinct types to
// keep their overloads apart.
enum class KIVOUintPtr : uintptr_t {};

// Thin wrapper over a Lua stack: typed reads with fallbacks, typed pushes,
// field access, signature checks and protected calls. Owns nothing.
// KIVOLuaState.cpp holds the stack basics, reads, pushes, fields, table
// walks, protected calls and collections; KIVOLuaStateChecks.cpp the
// signature checks and the mismatch reports (where a script is told, the
// wrapper chunk, the signature recorder); KIVOLuaStateRegistration.cpp the
// registration of native functions and their guard at teardown;
// KIVOLuaStateCodecs.cpp the string codecs; KIVOLuaStateTrace.cpp the stack
// traces.
class KIVOLuaState {
public:
	KIVOLuaState() = default;
	KIVOLuaState(lua_State* state) : mState(state) {}
	virtual ~KIVOLuaState() = default;
	KIVOLuaState(const KIVOLuaState&) = default;
	KIVOLuaState& operator=(const KIVOLuaState&) = default;

	operator lua_State*() const { return mState; }
	lua_State* operator->() const { return mState; }
	explicit operator bool() const { return mState != nullptr; }

	// stack basics
	int ToAbsoluteIndex(int index) const;
	int TopIndex() const { return lua_gettop(mState); }
	void RestoreTop(int top) const { lua_settop(mState, top); }
	void Drop(int count = 1) const { lua_pop(mState, count); }
	void PushCopy(int index) const;
	void BringToTop(int index) const;
	bool HasTypeAt(int index, int type) const { return lua_type(mState, index) == type; }
	bool IsIndexable(int index) const;
	static const char* TypeCodeName(int type);

	// Typed reads: the value when its Lua type is exactly the expected one,
	// the fallback otherwise. Never raises a Lua error. A number read takes a
	// numeric string for its number, as Lua's own functions do; an argument
	// that is neither (nor nil) is logged as a mismatch before the fallback
	// is taken.
	template <typename T>
	T ReadValue(int index, T fallback) const;
	// A number argument as ReadValue reads it, for a call that refuses what
	// has no number form: false (the mismatch logged) for such a value; a
	// missing one or nil leaves the value as it was.
	bool ReadNumberArg(int index, float& value) const {
		if (lua_type(mState, index) != LUA_TNUMBER) return ReadNumberArgOtherwise(index, value);
		value = NarrowToFloat(lua_tonumber(mState, index));
		return true;
	}
	// Whether the value at the index is a number or a numeric string: how an
	// optional number argument is told apart. Anything else but nil is logged
	// as a mismatch, and counts as absent.
	bool HasNumberAt(int index) const {
		if (lua_type(mState, index) == LUA_TNUMBER) return true;
		lua_Number number = 0;
		return lua_type(mState, index) > LUA_TNIL && ReadOtherAsNumber(index, number);
	}
	// Narrowing as the hardware does it: out of range gives an infinity.
	static float NarrowToFloat(double value) {
		if (value > FLT_MAX) return INFINITY;
		if (value < -FLT_MAX) return -INFINITY;
		return static_cast<float>(value);
	}

	// Compound reads from consecutive values; missing elements read as 0.
	template <typename T>
	QXMetaVec3D<T> GetVec3D(int index) const {
		return QXMetaVec3D<T>(ReadValue<T>(index, 0), ReadValue<T>(index + 1, 0), ReadValue<T>(index + 2, 0));
	}
	// Scripts pass rectangles as xMin, yMin, xMax, yMax.
	template <typename T>
	QXMetaRect<T> GetRect(int index) const {
		QXMetaRect<T> rect;
		rect.Init(ReadValue<T>(index, 0), ReadValue<T>(index + 1, 0), ReadValue<T>(index + 2, 0), ReadValue<T>(index + 3, 0));
		return rect;
	}
	// min x, y, z then max x, y, z; corners are never swapped into order.
	QXBox ReadBox(int index) const;

	// r, g, b, a from four consecutive values; each missing one (or one
	// that is not a number) takes its own default.
	QXColorVec ReadColor(int index, float r, float g, float b, float a) const;
	uint32_t ReadColor32(int index, float r, float g, float b, float a) const;

	// Pointer held by an engine userdata at the index; null for anything else,
	// including the userdata of other libraries (open files, C modules).
	// Inline: every method call reads its self here.
	void* ReadPtrUserData(int index) const {
		const EngineUserdata* block = FindEngineUserdata(index);
		return block ? block->pointer : nullptr;
	}
	bool IsPtrUserData(int index) const { return FindEngineUserdata(index) != nullptr; }
	// The engine userdata at the index holds no pointer from now on.
	void ForgetPtrUserData(int index) const;
	// The engine userdata at the index holds the pointer from now on.
	void SetPtrUserData(int index, void* pointer) const;
	// The engine object bound to the userdata at the index, cast to T (defined
	// in KIVOLuaObject.h, where the object base is complete).
	template <typename T>
	T* GetLuaObject(int index, bool verbose) const;
	KIVOLuaObject* ReadLuaObject(int index) const;
	// GetLuaObject(1, true) for the self of a method, read on entry to the C
	// function that Lua called.
	template <typename T>
	T* GetMethodSelf() const;
	// Raises Lua's error for a bad self, naming the class expected: for the
	// userdata of another library as the self of a method.
	void RefuseForeignSelf(const std::type_info& expected) const;

	// pushes
	void Push() const { Reserve(1); lua_pushnil(mState); }
	void Push(bool value) const { Reserve(1); lua_pushboolean(mState, value ? 1 : 0); }
	void Push(const char* text) const;
	void Push(const void* data, size_t size) const;
	void Push(double value) const { Reserve(1); lua_pushnumber(mState, value); }
	void Push(float value) const { Reserve(1); lua_pushnumber(mState, value); }
	void Push(int32_t value) const { Reserve(1); lua_pushnumber(mState, value); }
	void Push(uint16_t value) const { Reserve(1); lua_pushnumber(mState, value); }
	void Push(uint32_t value) const { Reserve(1); lua_pushnumber(mState, value); }
	void Push(uint64_t value) const { Reserve(1); lua_pushnumber(mState, static_cast<lua_Number>(value)); }
	void Push(KIVOUintPtr value) const;
	void Push(void* pointer) const { Reserve(1); lua_pushlightuserdata(mState, pointer); }
	// A const pointer (an engine object's among them) would otherwise
	// convert to bool and push a boolean.
	void Push(const void* pointer) const = delete;
	void Push(lua_CFunction function) const { Reserve(1); lua_pushcfunction(mState, function); }
	void Push(KIVOLuaObject* object) const;
	void Push(KIVOLuaRef& ref) const;
	template <typename T>
	void Push(const QXMetaRect<T>& rect) const {
		Push(rect.xMin);
		Push(rect.yMin);
		Push(rect.xMax);
		Push(rect.yMax);
	}

	// A new engine userdata holding the pointer, without a metatable.
	void PushPtrUserData(void* pointer) const;

	// fields: reads never raise, whatever the value at the index is
	void PushField(int index, const char* key) const;
	void PushField(int index, int key) const;
	bool PushFieldOfType(int index, const char* key, int type) const;
	bool PushFieldOfType(int index, int key, int type) const;
	// K is a string or an integer key
	template <typename T, typename K>
	T GetField(int index, K key, T fallback) const {
		PushField(index, key);
		T value = ReadValue<T>(-1, fallback);
		Drop(1);
		return value;
	}
	template <typename T>
	void SetField(int index, const char* key, T value) const {
		if (!IsIndexable(index)) return;
		index = ToAbsoluteIndex(index);
		Push(value);
		StoreTopInField(index, key);
	}
	void SetField(int index, const char* key, const STLString& value) const {
		SetField(index, key, value.c_str());
	}
	STLString ReadStringField(int index, const char* key, const char* fallback) const;
	STLString ReadStringField(int index, const char* key, const STLString& fallback) const {
		return ReadStringField(index, key, fallback.c_str());
	}
	void PushTableCopy(int index) const;
	int BeginTableWalk(int index) const;
	bool StepTableWalk(int tableIndex) const;

	// whole-string codecs
	bool DecodeBase64(int index) const;
	bool EncodeBase64(int index) const;
	bool DecodeHex(int index) const;
	bool EncodeHex(int index) const;
	bool DeflateString(int index, int level, int windowBits) const;
	bool InflateString(int index, int windowBits) const;
	bool DecodeWith(int index, QXStreamReader& reader) const;
	bool EncodeWith(int index, QXStreamWriter& writer) const;

	// calls, checks and reports
	bool MatchSignature(int firstIndex, const char* signature, bool report) const;
	// Logs the value at the stack position as not of the expected type: the
	// position counted as the script that called the running function counts
	// (a method's self is none of its arguments), at that script's line.
	void ReportTypeMismatch(int position, int expected) const;
	// Whether the values at positions first to last are numbers, numeric
	// strings or nil; logs the first that is none of them.
	bool CheckNumberArgs(int first, int last) const;
	// Logs the value at the index as not the object of the class named.
	void LogBadCast(int index, const char* typeName) const;
	// The source text of the chunk whose functions wrap engine methods for
	// scripts (process-wide, main thread): a mismatch or a bad self found
	// under them is told at the line of the script that called the wrapper,
	// counted in the wrapper's own arguments.
	static void SetWrapperChunk(const char* source);
	// Methods registered from now on name this class when they refuse a bad
	// self (process-wide, main thread; null for none): the class whose
	// tables are being filled. Gives the name it replaces.
	static const char* SetRegisteringClass(const char* name);
	// Off unless a tool sets it (process-wide, main thread): told of every
	// signature check, so the script reference can hold each binding's form
	// against the arguments the binding checks.
	using SignatureRecorder = void (*)(int firstIndex, const char* signature);
	static void SetSignatureRecorder(SignatureRecorder recorder);
	int ProtectedCall(int argumentCount, int resultCount) const;
	// lua_gc's collecting requests (LUA_GCSTEP, LUA_GCCOLLECT) run a
	// script's finalizers, which may raise: run protected, an error reported
	// as a protected call's is; the Lua status
	int ProtectedCollect(int what, int data) const;
	// Makes now what protected collections keep in the registry, as a new
	// state should: else its first collection makes them, and a collection
	// run until the heap stays the same takes them for a change.
	void PrepareCollections() const;
	int RunChunk(const void* data, size_t size, int argumentCount, int resultCount) const;
	bool ReportCallError(QXVfsHandle* file, int status) const;
	// Runs the chunk a loader left on top, or reports the loader's failure;
	// the Lua status.
	int CallLoadedChunk(int loadStatus) const;
	STLString FormatStackTrace(int startLevel) const;
	void WriteStackTrace(QXVfsHandle* file, int startLevel) const;

	// Room for count more values; Lua's C API does not check this itself.
	void Reserve(int count) const;
	// Adds a native function list to the table on top of the stack. While the
	// state closes at teardown, each of them does nothing and gives nil.
	void RegisterFunctions(const luaL_Reg* functions) const;
	// Off while the runtime closes its state at teardown (process-wide: one
	// context is current at a time).
	static void SetEngineFunctionsLive(bool live);

protected:
	// What an engine userdata holds: the object's address, then the address
	// of sEngineUserdataTag. Scripts can give any userdata any environment or
	// metatable (the debug library does), but never write its bytes: a
	// userdata of this size with the tag in place was made by PushPtrUserData.
	struct EngineUserdata {
		void* pointer;
		const void* tag;
	};
	static char sEngineUserdataTag;

	// The block of the engine userdata at the index; null for any other value.
	// Two library calls and no stack use: only the userdata types give a
	// block (no other value is converted), and a light userdata's length is 0.
	EngineUserdata* FindEngineUserdata(int index) const {
		auto* block = static_cast<EngineUserdata*>(lua_touserdata(mState, index));
		if (!block || lua_objlen(mState, index) != sizeof(EngineUserdata)) return nullptr;
		return block->tag == &sEngineUserdataTag ? block : nullptr;
	}
	// The object read from an engine userdata at the index, cast to T; the
	// cast's failure reported when verbose.
	template <typename T>
	T* CastLuaObject(KIVOLuaObject* object, int index, bool verbose) const;
	template <typename K>
	void PushFieldAt(int index, K key) const;
	// t[key] with t at the absolute index and the key on top, which it replaces
	void ReplaceKeyWithField(int index) const;
	bool KeepTopOfType(int type) const;
	// t[key] = top with t at the absolute index; pops the value
	void StoreTopInField(int index, const char* key) const;
	// ReadNumberArg for a value that is not a number
	bool ReadNumberArgOtherwise(int index, float& value) const;
	// The number form of a value that is not a number, as Lua's own functions
	// read it: true with the number for a numeric string; the mismatch of an
	// argument that is neither that nor nil logged.
	bool ReadOtherAsNumber(int index, lua_Number& number) const;
	template <typename T, typename Convert>
	T ReadNumber(int index, T fallback, Convert convert) const;

	lua_State* mState = nullptr;
};

// The reads defined in the source file: declared here so that no file that
// reads one instantiates it before its definition is seen.
template <> double KIVOLuaState::ReadValue<double>(int index, double fallback) const;
template <> float KIVOLuaState::ReadValue<float>(int index, float fallback) const;
template <> int32_t KIVOLuaState::ReadValue<int32_t>(int index, int32_t fallback) const;
template <> int16_t KIVOLuaState::ReadValue<int16_t>(int index, int16_t fallback) const;
template <> int8_t KIVOLuaState::ReadValue<int8_t>(int index, int8_t fallback) const;
template <> uint16_t KIVOLuaState::ReadValue<uint16_t>(int index, uint16_t fallback) const;
template <> uint8_t KIVOLuaState::ReadValue<uint8_t>(int index, uint8_t fallback) const;
template <> uint32_t KIVOLuaState::ReadValue<uint32_t>(int index, uint32_t fallback) const;
template <> uint64_t KIVOLuaState::ReadValue<uint64_t>(int index, uint64_t fallback) const;
template <> bool KIVOLuaState::ReadValue<bool>(int index, bool fallback) const;
template <> const char* KIVOLuaState::ReadValue<const char*>(int index, const char* fallback) const;
template <> KIVOUintPtr KIVOLuaState::ReadValue<KIVOUintPtr>(int index, KIVOUintPtr fallback) const;

// A state that restores the stack top it found when it goes out of scope.
class KIVOScopedLuaState : public KIVOLuaState {
public:
	KIVOScopedLuaState(const KIVOLuaState& state);
	// the moved-from state no longer restores anything
	KIVOScopedLuaState(KIVOScopedLuaState&& other);
	KIVOScopedLuaState(const KIVOScopedLuaState&) = delete;
	KIVOScopedLuaState& operator=(const KIVOScopedLuaState&) = delete;
	~KIVOScopedLuaState() override;

private:
	int mRestoreTop = 0;
};

#endif
