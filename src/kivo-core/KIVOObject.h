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

	// Holds of a running walk that a subclass keeps with its own walk data
	// (an action in its step): strong references with no canary made or
	// touched, counted with the others. Every decision on the last reference
	// reads the count, so a holder can tell whether one was made meanwhile.
	virtual uint32_t WalkHolds() const { return 0; }

private:
	friend class KIVOCanary;

	KIVOCanary* mCanary = nullptr;
};

#endif
