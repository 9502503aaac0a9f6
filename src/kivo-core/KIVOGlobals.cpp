#include "kivo-core/KIVOGlobals.h"

#include <atomic>
#include <set>

namespace {

// Every live KIVOGlobals; made by the first Make and kept for the life of the
// process, so contexts destroyed late in shutdown still find it.
std::set<KIVOGlobals*>* sGlobalsSet = nullptr;
// workers log through the current context while the main thread selects
std::atomic<KIVOGlobals*> sCurrent{nullptr};

} // namespace

uint32_t KIVOGlobalIDBase::GetUniqueID() {
	static std::atomic<uint32_t> counter { 0 };
	return counter.fetch_add(1);
}

KIVOGlobals::~KIVOGlobals() {
	mTearingDown = true;
	for (uint32_t slot = mGlobals.Size(); slot-- > 0;) {
		mGlobals.Elem(slot).mIsValid = false;
		// the pointer stays: the cleared flag is what refuses later lookups
		KIVOGlobalClassBase* owner = mGlobals.Elem(slot).mOwner;
		if (owner) {
			owner->BeforeGlobalsDeleted();
			delete owner;
		}
	}
	mGlobals.Clear();
}

KIVOGlobals* KIVOGlobalsRegistry::Make() {
	if (!sGlobalsSet) sGlobalsSet = new std::set<KIVOGlobals*>();
	KIVOGlobals* globals = new KIVOGlobals();
	sGlobalsSet->insert(globals);
	sCurrent = globals;
	return globals;
}

void KIVOGlobalsRegistry::Destroy(KIVOGlobals* globals) {
	if (sGlobalsSet && sGlobalsSet->erase(globals)) {
		delete globals;
	}
	if (globals == sCurrent) sCurrent = nullptr;
}

KIVOGlobals* KIVOGlobalsRegistry::Current() {
	return sCurrent;
}

void KIVOGlobalsRegistry::Select(KIVOGlobals* globals) {
	sCurrent = globals;
}
