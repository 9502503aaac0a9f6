#ifndef KIVO_HELD_OBJECT_H
#define KIVO_HELD_OBJECT_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaRuntime.h"

// One object held by an owning script object: a native reference of the
// holder's own keeps the object, and the owner's ref table keeps its
// userdata, so the object lives as long as the owner holds it. Unlike a pin,
// nothing a script does through pin and unpin can drop the native reference,
// so the holder never points at a freed object.
template <typename T>
class KIVOHeldObject {
public:
	KIVOHeldObject() = default;
	KIVOHeldObject(const KIVOHeldObject&) = delete;
	KIVOHeldObject& operator=(const KIVOHeldObject&) = delete;
	~KIVOHeldObject() { Release(); }

	void Set(KIVOLuaObject& owner, T* object) {
		if (object == mObject) return;
		if (object) object->AddRef();
		Release();
		mObject = object;
		if (!object) return;
		KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
		if (!runtime) return;
		KIVOScopedLuaState state = runtime->ScopedState();
		if (object->PushToLua(state)) mUserdata.Capture(owner, state, -1);
	}

	void Release() {
		T* object = mObject;
		mObject = nullptr;
		mUserdata.Reset();
		if (object) object->DropRef();
	}

	T* Get() const { return mObject; }

private:
	T* mObject = nullptr;
	KIVOLuaMemberRef mUserdata;
};

#endif
