/*
 * Ties an object's lifetime to its canary's counts, plus the holds a subclass reports.
 */
#include "kivo-core/KIVOObject.h"

#include "kivo-core/KIVOCanary.h"

KIVOObject::~KIVOObject() {
	// The canary may outlive the object, so its back pointer is cleared here.
	if (mCanary) mCanary->mObject = nullptr;
}

void KIVOObject::OnRefDropped(uint32_t count) {
	if (count == 0) delete this;
}

void KIVOObject::OnRefAdded(uint32_t) {
}

KIVOCanary* KIVOObject::EnsureCanary() {
	if (!mCanary) mCanary = new KIVOCanary(this);
	return mCanary;
}

void KIVOObject::AddRef() {
	EnsureCanary()->AddRef(true);
}

void KIVOObject::DropRef() {
	// Without a canary there is no counted reference to drop.
	if (mCanary) mCanary->DropRef(true);
}

uint32_t KIVOObject::RefCount() const {
	return (mCanary ? mCanary->StrongCount() : 0) + WalkHolds();
}
