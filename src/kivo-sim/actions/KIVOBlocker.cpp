#include "kivo-sim/actions/KIVOBlocker.h"

KIVOBlocker::~KIVOBlocker() {
	LeaveBlocker();
	ReleaseAllBlocked();
}

void KIVOBlocker::AddBlocked(KIVOBlocker* blocked) {
	blocked->mBlocker = this;
	blocked->mNextBlocked = mBlockedList;
	mBlockedList = blocked;
}

void KIVOBlocker::RemoveBlocked(KIVOBlocker* blocked) {
	// The list is rebuilt without the freed entry; the others end up in
	// reverse order, which carries no meaning.
	KIVOBlocker* cursor = mBlockedList;
	mBlockedList = nullptr;
	KIVOBlocker* freed = nullptr;
	while (cursor) {
		KIVOBlocker* const next = cursor->mNextBlocked;
		if (cursor == blocked) {
			cursor->mBlocker = nullptr;
			cursor->mNextBlocked = nullptr;
			freed = cursor;
		} else {
			cursor->mNextBlocked = mBlockedList;
			mBlockedList = cursor;
		}
		cursor = next;
	}
	// heard only once the list is whole again: OnUnblocked may block anew
	if (freed) freed->OnUnblocked();
}

void KIVOBlocker::BlockOn(KIVOBlocker* blocker) {
	if (mBlocker == blocker) return;
	if (mBlocker) mBlocker->RemoveBlocked(this);
	if (blocker) blocker->AddBlocked(this);
}

void KIVOBlocker::LeaveBlocker() {
	if (mBlocker) mBlocker->RemoveBlocked(this);
}

void KIVOBlocker::ReleaseAllBlocked() {
	KIVOBlocker* cursor = mBlockedList;
	mBlockedList = nullptr;
	while (cursor) {
		KIVOBlocker* const next = cursor->mNextBlocked;
		cursor->mBlocker = nullptr;
		cursor->mNextBlocked = nullptr;
		cursor = next;
	}
}
