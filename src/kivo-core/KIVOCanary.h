#ifndef KIVO_CANARY_H
#define KIVO_CANARY_H

#include <cstdint>

class KIVOObject;

// The reference counts of one object, allocated apart from it so that it can
// outlive the object: a holder can still ask whether the object is alive.
class KIVOCanary {
public:
	explicit KIVOCanary(KIVOObject* object) : mObject(object) {}
	~KIVOCanary();

	KIVOCanary(const KIVOCanary&) = delete;
	KIVOCanary& operator=(const KIVOCanary&) = delete;

	void AddRef(bool strong);
	// May delete the object (through its OnRefDropped) and then the canary itself.
	void DropRef(bool strong);

	uint32_t TotalCount() const { return mTotalCount; }
	uint32_t StrongCount() const { return mStrongCount; }
	KIVOObject* Object() const { return mObject; }

private:
	friend class KIVOObject;

	uint32_t mTotalCount = 0;
	uint32_t mStrongCount = 0;
	KIVOObject* mObject;
};

#endif
