/*
 * Links stacked streams both ways: LinkTo enters this stream in its target's user list, and Unlink
 * removes it again. A target that is not a linked stream, or is this stream itself, leaves no
 * link.
 */
#include "kivo-util/KIVOStreamLink.h"

#include "kivo-core/KIVOStream.h"

#include <algorithm>

KIVOStreamLink::~KIVOStreamLink() {
	CloseUsers();
	Unlink();
}

void KIVOStreamLink::LinkTo(KIVOStream* target) {
	Unlink();
	KIVOStreamLink* link = dynamic_cast<KIVOStreamLink*>(target);
	if (!link || link == this) return;
	link->mUsers.push_back(this);
	mTargetLink = link;
}

void KIVOStreamLink::CloseUsers() {
	// each user unlinks itself while closing
	while (!mUsers.empty()) {
		KIVOStreamLink* user = mUsers.back();
		user->CloseLink();
		// A user still last in the list after CloseLink is dropped here, so the loop ends.
		if (!mUsers.empty() && mUsers.back() == user) mUsers.pop_back();
	}
}

void KIVOStreamLink::Unlink() {
	if (!mTargetLink) return;
	STLArray<KIVOStreamLink*>& users = mTargetLink->mUsers;
	users.erase(std::remove(users.begin(), users.end(), this), users.end());
	mTargetLink = nullptr;
}
