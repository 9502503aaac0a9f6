#ifndef KIVO_LUA_OBJECT_H
#define KIVO_LUA_OBJECT_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-core/KIVOObject.h"

class KIVOLuaClass;

// Base of every engine class that scripts can see.
class KIVOLuaObject : public virtual KIVOObject {
public:
	KIVOLuaObject();
	~KIVOLuaObject() override;

	virtual KIVOLuaClass* GetLuaClass();
	const char* TypeName() const override { return "KIVOLuaObject"; }
	virtual void FillClassTable(KIVOLuaState& state);
	virtual void FillInterfaceTable(KIVOLuaState& state);

	void OnRefDropped(uint32_t refCount) override;

	// Pushes the object's userdata, binding the object first when it has none;
	// false (with nil pushed) once Lua has collected the userdata.
	bool PushToLua(KIVOLuaState& state);
	void BindToLua(KIVOLuaState& state);
	// userdata, ref table, member table and interface table on top
	void AttachMetatables(KIVOLuaState& state);
	bool IsCollected() const { return mCollected; }
	bool HasLuaBinding() const { return static_cast<bool>(mUserdata); }
	bool IsSingletonObject();
	// Pushes the table that holds the object's references.
	bool FetchRefTable(KIVOLuaState& state);

	// Keeps another object alive while this object's userdata lives: one
	// native reference, and a count under its userdata in our ref table.
	void PinObject(KIVOLuaObject* object);
	void UnpinObject(KIVOLuaObject* object);

protected:
	static int _collect(lua_State* L);
	static int _tostring(lua_State* L);

	bool mCollected = false;
	KIVOLuaWeakRef mUserdata;
	KIVOLuaStrongRef mFinalizer;
};

template <typename T>
T* KIVOLuaState::GetLuaObject(int index, bool verbose) const {
	KIVOLuaObject* object = ReadLuaObject(index);
	if (!object) return nullptr;
	T* cast = static_cast<RTTIBase*>(object)->AsType<T>();
	if (!cast && verbose) LogBadCast(index, object->TypeName());
	return cast;
}

#endif
