#ifndef KIVO_LUA_SHARED_PTR_H
#define KIVO_LUA_SHARED_PTR_H

#include "kivo-core/KIVOLuaObject.h"
#include "qx-base/QXAssert.h"

// A pointer from one script-bound object to another that keeps the target
// alive from the native and the Lua side, through the owner's ref table. The
// owner is passed to every Set and must set the pointer to null in its own
// destructor.
template <typename T>
class KIVOLuaSharedPtr {
public:
	KIVOLuaSharedPtr() = default;
	KIVOLuaSharedPtr(const KIVOLuaSharedPtr&) = delete;
	KIVOLuaSharedPtr& operator=(const KIVOLuaSharedPtr&) = delete;
	~KIVOLuaSharedPtr() { QX_ASSERT(!this->mObject); }

	// The new target is pinned before the old one is let go, so setting an
	// object that only the old one kept alive is safe.
	void Set(KIVOLuaObject& owner, T* object) {
		if (object == mObject) return;
		owner.PinObject(object);
		owner.UnpinObject(mObject);
		mObject = object;
	}

	T* Get() { return mObject; }
	const T* Get() const { return mObject; }
	operator T*() { return mObject; }
	operator const T*() const { return mObject; }
	T* operator->() { return mObject; }
	const T* operator->() const { return mObject; }
	T& operator*() { return *mObject; }
	const T& operator*() const { return *mObject; }
	explicit operator bool() const { return mObject != nullptr; }

private:
	T* mObject = nullptr;
};

#endif
