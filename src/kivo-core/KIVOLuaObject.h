#ifndef KIVO_LUA_OBJECT_H
#define KIVO_LUA_OBJECT_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-core/KIVOObject.h"
#include "qx-util/streams/STLString.h"

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

class KIVODeserializer;
class KIVOLuaClass;
class KIVOLuaRuntime;
class KIVOSerializer;

// Base of every engine class that scripts can see. An object is bound to a
// userdata on its first push; from then on it is deleted by whichever lets
// go last, its native references or the userdata.
class KIVOLuaObject : public virtual KIVOObject {
public:
	KIVOLuaObject();

	void OnRefDropped(uint32_t refCount) override;
	virtual KIVOLuaClass* GetLuaClass();
	~KIVOLuaObject() override;
	// Class functions and constants into the class table on top.
	virtual void FillClassTable(KIVOLuaState& state);
	// Instance methods into the interface table on top.
	virtual void FillInterfaceTable(KIVOLuaState& state);
	// Restores the object from the table on top.
	virtual void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer);
	// Fills the table on top with the object's saved state.
	virtual void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer);

	const char* TypeName() const override { return "KIVOLuaObject"; }

	// Pushes the object's userdata, binding the object first when it was never
	// bound; false (with nil pushed) once Lua let go of the userdata, and for
	// a singleton, which is never bound.
	bool PushToLua(KIVOLuaState& state);
	// The same, for many objects in a row: the current runtime's weak
	// reference table, pushed by the caller at the index, is read in place.
	bool PushToLua(KIVOLuaState& state, const KIVOLuaRefTable& weakTable, int weakTableIndex) {
		return mUserdata.PushLiveValueFrom(state, weakTable, weakTableIndex) || PushToLua(state);
	}
	void BindToLua(KIVOLuaState& state);
	// Makes a T and pushes its userdata; null, with nil pushed, when T cannot
	// be bound. The userdata is made before the object and frees it when it
	// is collected unbound, so a Lua error raised while the object is bound
	// (memory running out, a script's __gc that an allocation runs) leaks
	// nothing. Native code that keeps the object pins or holds it while its
	// userdata is still on the stack.
	template <typename T>
	static T* PushNew(KIVOLuaState& state) {
		PushUnboundUserdata(state);
		T* object = new T();
		return BindNew(state, object) ? object : nullptr;
	}
	// A new T that native code holds at once: hold(T*) pins or holds it. The object is made as PushNew makes it
	// and held while its userdata is on the current runtime's stack, so an
	// error raised while holding leaves it to the collector. Without a
	// runtime, or once its class can no longer bind, it is made plain:
	// nothing that holds it can raise then.
	template <typename T, typename HOLD>
	static T* MakeHeld(HOLD&& hold) {
		if (lua_State* L = StateForNew()) {
			KIVOScopedLuaState state {KIVOLuaState(L)};
			if (T* object = PushNew<T>(state)) {
				hold(object);
				return object;
			}
		}
		T* object = new T();
		hold(object);
		return object;
	}
	// userdata, ref table, member table and interface table on top; leaves
	// the userdata and its ref table, which the caller sets as its metatable
	void AttachMetatables(KIVOLuaState& state);
	bool IsCollected() const { return mCollected; }
	bool HasLuaBinding() const { return static_cast<bool>(mUserdata); }
	// For a copy pushed from later: OnUserdataRefChanged says when to renew it.
	KIVOLuaRefCopy CopyUserdataRef() const { return mUserdata.Copy(); }
	bool IsSingletonObject();
	// Bound, and its userdata is being collected: not reachable any more.
	bool IsAwaitingCollection(KIVOLuaState& state);
	// The class name scripts see for the object's userdata at the index: a
	// class derived in Lua answers through its getClassName, "" when that
	// fails or gives no string.
	STLString ScriptClassName(KIVOLuaState& state, int index);

	// Pushes the table that holds the object's references.
	bool FetchRefTable(KIVOLuaState& state);
	bool FetchMemberTable(KIVOLuaState& state);
	bool FetchClassTable(KIVOLuaState& state);
	// The table at the index becomes the member table; the old fields go.
	void SetMemberTable(KIVOLuaState& state, int index);
	// The table (or nil) at the index becomes this object's interface.
	void ReplaceInterface(KIVOLuaState& state, int index);

	// Keeps another object alive while this object's userdata lives: one
	// native reference, and a count under its userdata in our ref table.
	void PinObject(KIVOLuaObject* object);
	// whether a reference was dropped: not for an object this one never pinned
	bool UnpinObject(KIVOLuaObject* object);

	KIVOScopedLuaState ScopedSelf();
	void CaptureSelf(KIVOLuaRef& ref);

	// The userdata at the index is a proxy holding this object's address (a
	// singleton's, for its class table and derived singletons): it is
	// emptied when the object goes, so later calls find no object in it.
	void RememberProxy(KIVOLuaState& state, int index);

protected:
	void ForgetProxies(KIVOLuaRuntime& runtime);
	// The userdata reference was made, or dropped once its userdata was
	// collected (its id goes back to the table then, to be handed out again).
	virtual void OnUserdataRefChanged() {}

	static int _collect(lua_State* L);
	static int _collectUnbound(lua_State* L);
	static int _tostring(lua_State* L);

	static int _getClass(lua_State* L);
	static int _getClassName(lua_State* L);
	static int _getRefTable(lua_State* L);
	static int _pin(lua_State* L);
	static int _setFinalizer(lua_State* L);
	static int _setInterface(lua_State* L);
	static int _setMembers(lua_State* L);
	static int _unpin(lua_State* L);

	// pushes the userdata; tells OnUserdataRefChanged when the push drops the reference
	bool PushUserdata(KIVOLuaState& state);
	// The userdata on top, which holds this object, gets its metatables and
	// becomes the object's.
	void BindUserdata(KIVOLuaState& state);
	// the current runtime's main state, for MakeHeld; null without one
	static lua_State* StateForNew();
	// An engine userdata holding no object yet, for PushNew.
	static void PushUnboundUserdata(KIVOLuaState& state);
	// The new object goes into the unbound userdata on top and is bound; when
	// its class cannot be bound it is deleted and nil replaces the userdata.
	static bool BindNew(KIVOLuaState& state, KIVOLuaObject* object);

	bool mCollected = false;
	// set on binding and never cleared: the object gets one userdata in its life
	bool mBound = false;
	bool mHasProxies = false;
	KIVOLuaWeakRef mUserdata;
	KIVOLuaStrongRef mFinalizer;
	// The pins scripts took and have not given back: no native owner drops
	// them, so the object does when it goes. Made on the first.
	std::unique_ptr<std::vector<KIVOLuaObject*>> mScriptPins;
};

template <typename T>
T* KIVOLuaState::GetLuaObject(int index, bool verbose) const {
	return CastLuaObject<T>(ReadLuaObject(index), index, verbose);
}

template <typename T>
T* KIVOLuaState::GetMethodSelf() const {
	const EngineUserdata* block = FindEngineUserdata(1);
	// another library's userdata (an open file, a socket) holds no object
	if (!block && lua_type(mState, 1) == LUA_TUSERDATA) RefuseForeignSelf(typeid(T));
	return CastLuaObject<T>(block ? static_cast<KIVOLuaObject*>(block->pointer) : nullptr, 1, true);
}

template <typename T>
T* KIVOLuaState::CastLuaObject(KIVOLuaObject* object, int index, bool verbose) const {
	if (!object) {
		// the userdata of an object that native code deleted
		if (verbose && IsPtrUserData(index)) LogBadCast(index, "nil");
		return nullptr;
	}
	// the userdata already holds the object as a KIVOLuaObject: no cast to look up
	if constexpr (std::is_same<T, KIVOLuaObject>::value) return object;
	T* cast = static_cast<RTTIBase*>(object)->AsType<T>();
	if (!cast && verbose) LogBadCast(index, object->TypeName());
	return cast;
}

#endif
