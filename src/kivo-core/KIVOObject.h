#ifndef KIVO_OBJECT_H
#define KIVO_OBJECT_H

#include "kivo-core/RTTIBase.h"

#include <cstdint>

class KIVOCanary;

// Reference-counted base of the engine's objects. The counts live in a canary
// made on the first reference; by default the last strong reference deletes
// the object.
class KIVOObject : public virtual RTTIBase {
public:
	KIVOObject() {}
	~KIVOObject() override;

	// Counts belong to one object; a copy would share its canary.
	KIVOObject(const KIVOObject&) = delete;
	KIVOObject& operator=(const KIVOObject&) = delete;

	virtual void OnRefDropped(uint32_t count);
	virtual void OnRefAdded(uint32_t count);

	KIVOCanary* EnsureCanary();
	KIVOCanary* GetCanary() const { return mCanary; }

	void AddRef();
	void DropRef();
	uint32_t RefCount() const;

	// A strong reference for the length of a walk over the objects (an
	// action's step): counted with the others, with no canary made or touched.
	void HoldForWalk() { ++mWalkHolds; }
	// May delete the object, as dropping its last reference does.
	void ReleaseFromWalk();

private:
	friend class KIVOCanary;

	KIVOCanary* mCanary = nullptr;
	uint32_t mWalkHolds = 0;
};

#endif
