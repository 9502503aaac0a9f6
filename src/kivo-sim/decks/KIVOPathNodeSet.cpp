#include "kivo-sim/decks/KIVOPathNodeSet.h"

#include <algorithm>

bool KIVOPathNodeSet::Contains(uint32_t id) const {
	if (id == kEmpty) return mHasEmptyID;
	if (mSlots.empty()) return false;
	const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
	for (uint32_t slot = SlotOf(id);; slot = (slot + 1) & mask) {
		const uint32_t held = mSlots[slot];
		if (held == id) return true;
		if (held == kEmpty) return false;
	}
}

void KIVOPathNodeSet::Insert(uint32_t id) {
	if (id == kEmpty) {
		if (!mHasEmptyID) ++mCount;
		mHasEmptyID = true;
		return;
	}
	// at most half full, so probes stay short and always end
	if ((static_cast<size_t>(mCount) + 1) * 2 > mSlots.size()) Grow();
	const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
	for (uint32_t slot = SlotOf(id);; slot = (slot + 1) & mask) {
		uint32_t& held = mSlots[slot];
		if (held == id) return;
		if (held == kEmpty) {
			held = id;
			++mCount;
			return;
		}
	}
}

void KIVOPathNodeSet::Clear() {
	std::fill(mSlots.begin(), mSlots.end(), kEmpty);
	mCount = 0;
	mHasEmptyID = false;
}

void KIVOPathNodeSet::Grow() {
	std::vector<uint32_t> old;
	old.swap(mSlots);
	const size_t size = old.empty() ? 64 : old.size() * 2;
	mSlots.assign(size, kEmpty);
	mShift = 32;
	for (size_t s = size; s > 1; s >>= 1) --mShift;
	const uint32_t mask = static_cast<uint32_t>(size) - 1;
	for (uint32_t id : old) {
		if (id == kEmpty) continue;
		uint32_t slot = SlotOf(id);
		while (mSlots[slot] != kEmpty) slot = (slot + 1) & mask;
		mSlots[slot] = id;
	}
}
