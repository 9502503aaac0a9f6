#include "kivo-core/KIVOCanary.h"

#include "kivo-core/KIVOObject.h"

KIVOCanary::~KIVOCanary() {
	if (mObject) mObject->mCanary = nullptr;
}

void KIVOCanary::AddRef(bool strong) {
	++mTotalCount;
	if (strong) {
		++mStrongCount;
		if (mObject) mObject->OnRefAdded(mObject->RefCount());
	}
}

void KIVOCanary::DropRef(bool strong) {
	if (strong) {
		if (mStrongCount) --mStrongCount;
		// may delete the object, which then clears mObject; the canary lives on until its count is 0
		if (mObject) mObject->OnRefDropped(mObject->RefCount());
	}
	if (mTotalCount) {
		--mTotalCount;
		if (mTotalCount == 0) delete this;
	}
}
