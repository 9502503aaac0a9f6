/*
 * Remembers which node ids a search has listed, in two stores split at kMarkedIDs. Smaller ids
 * index a table of search numbers, so Clear forgets them by moving to the next number; larger ids
 * sit in a linearly probed hash set that Clear has to wipe. The id that equals the empty-slot
 * value is kept as a flag instead.
 */
#include "kivo-sim/decks/KIVOPathNodeSet.h"

#include <algorithm>

void KIVOPathNodeSet::Insert(uint32_t id) {
	if (id >= kMarkedIDs) {
		InsertLarge(id);
		return;
	}
	if (id >= mMarks.size()) {
		// doubling, so a search that walks up the ids grows the table rarely
		size_t size = std::max<size_t>(mMarks.size() * 2, 1024);
		while (size <= id) size *= 2;
		// New entries get 0, which mSearch never holds between calls, so they read as unlisted. Id
		// 5000 in an empty table grows it to 8192.
		mMarks.resize(std::min<size_t>(size, kMarkedIDs), 0);
	}
	mMarks[id] = mSearch;
}

void KIVOPathNodeSet::Clear() {
	if (++mSearch == 0) {
		// the numbers wrapped: marks of old searches could read as current
		std::fill(mMarks.begin(), mMarks.end(), 0);
		mSearch = 1;
	}
	if (mLargeCount || mHasEmptyID) std::fill(mSlots.begin(), mSlots.end(), kEmpty);
	mLargeCount = 0;
	mHasEmptyID = false;
}

// Contains also sends small ids that the table has not grown to; Insert never puts those here, so
// they come out as absent.
bool KIVOPathNodeSet::ContainsLarge(uint32_t id) const {
	if (id == kEmpty) return mHasEmptyID;
	if (mSlots.empty()) return false;
	const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
	for (uint32_t slot = SlotOf(id);; slot = (slot + 1) & mask) {
		const uint32_t held = mSlots[slot];
		if (held == id) return true;
		if (held == kEmpty) return false;
	}
}

void KIVOPathNodeSet::InsertLarge(uint32_t id) {
	if (id == kEmpty) {
		mHasEmptyID = true;
		return;
	}
	// at most half full, so probes stay short and always end
	if ((static_cast<size_t>(mLargeCount) + 1) * 2 > mSlots.size()) Grow();
	const uint32_t mask = static_cast<uint32_t>(mSlots.size()) - 1;
	for (uint32_t slot = SlotOf(id);; slot = (slot + 1) & mask) {
		uint32_t& held = mSlots[slot];
		if (held == id) return;
		if (held == kEmpty) {
			held = id;
			++mLargeCount;
			return;
		}
	}
}

void KIVOPathNodeSet::Grow() {
	std::vector<uint32_t> old;
	old.swap(mSlots);
	const size_t size = old.empty() ? 64 : old.size() * 2;
	mSlots.assign(size, kEmpty);
	mShift = 32;
	// Takes log2 of the size from 32: 64 slots give a shift of 26, so SlotOf keeps the top six
	// bits, 0 to 63.
	for (size_t s = size; s > 1; s >>= 1) --mShift;
	const uint32_t mask = static_cast<uint32_t>(size) - 1;
	for (uint32_t id : old) {
		if (id == kEmpty) continue;
		uint32_t slot = SlotOf(id);
		while (mSlots[slot] != kEmpty) slot = (slot + 1) & mask;
		// Slots depend on the table size, so each id is placed anew; the count stays as it was.
		mSlots[slot] = id;
	}
}
