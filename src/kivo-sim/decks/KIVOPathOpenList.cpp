#include "kivo-sim/decks/KIVOPathOpenList.h"

#include "qx-util/QXAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// The bits of a score as an unsigned number in the same order; both zeros
// are one score.
uint32_t OrderedBits(float score) {
	if (score == 0.0f) score = 0.0f;
	uint32_t bits = 0;
	std::memcpy(&bits, &score, sizeof(bits));
	return (bits & 0x80000000) ? ~bits : (bits | 0x80000000);
}

} // namespace

void KIVOPathOpenList::Push(uint32_t state, float score) {
	QX_ASSERT(state == mOpen.size());
	const bool isNaN = std::isnan(score);
	mOpen.push_back(1);
	mNaN.push_back(isNaN ? 1 : 0);
	++mCount;
	uint32_t stamp = 0;
	if (mReversed) {
		stamp = kStampMiddle - static_cast<uint32_t>(mLowStamps.size());
		mLowStamps.push_back(state);
	} else {
		mHighStamps.push_back(state);
		stamp = kStampMiddle + static_cast<uint32_t>(mHighStamps.size());
	}
	// a NaN never wins from behind the head, so the heaps need not know it
	if (isNaN) {
		++mNaNCount;
		return;
	}
	const uint64_t scoreKey = static_cast<uint64_t>(OrderedBits(score)) << 32;
	mHighHeadHeap.push_back(scoreKey | ~stamp);
	std::push_heap(mHighHeadHeap.begin(), mHighHeadHeap.end(), std::greater<uint64_t>());
	mLowHeadHeap.push_back(scoreKey | stamp);
	std::push_heap(mLowHeadHeap.begin(), mLowHeadHeap.end(), std::greater<uint64_t>());
}

uint32_t KIVOPathOpenList::PopFrom(std::vector<uint64_t>& heap, bool highStampIsHead) {
	for (;;) {
		const uint32_t low = static_cast<uint32_t>(heap.front());
		std::pop_heap(heap.begin(), heap.end(), std::greater<uint64_t>());
		heap.pop_back();
		const uint32_t state = StateOfStamp(highStampIsHead ? ~low : low);
		if (mOpen[state]) return state;
	}
}

uint32_t KIVOPathOpenList::FindHead() const {
	// stamps from the head's end inward: the high ones, then the low ones
	// from middle down, or the other way round
	if (!mReversed) {
		for (size_t i = mHighStamps.size(); i-- > 0;) {
			if (mOpen[mHighStamps[i]]) return mHighStamps[i];
		}
		for (uint32_t state : mLowStamps) {
			if (mOpen[state]) return state;
		}
	} else {
		for (size_t i = mLowStamps.size(); i-- > 0;) {
			if (mOpen[mLowStamps[i]]) return mLowStamps[i];
		}
		for (uint32_t state : mHighStamps) {
			if (mOpen[state]) return state;
		}
	}
	QX_ASSERT(false);
	return 0;
}

uint32_t KIVOPathOpenList::PopBest() {
	QX_ASSERT(mCount);
	uint32_t best = 0;
	bool chosen = false;
	if (mNaNCount) {
		const uint32_t head = FindHead();
		if (mNaN[head]) {
			best = head;
			chosen = true;
			--mNaNCount;
		}
	}
	if (!chosen) best = mReversed ? PopFrom(mLowHeadHeap, false) : PopFrom(mHighHeadHeap, true);
	mOpen[best] = 0;
	--mCount;
	mReversed = !mReversed;
	// stale keys of an empty list need not wait to surface
	if (!mCount) DropEntries();
	return best;
}

void KIVOPathOpenList::Reset() {
	DropEntries();
	mOpen.clear();
	mNaN.clear();
	mReversed = false;
}

void KIVOPathOpenList::DropEntries() {
	mHighHeadHeap.clear();
	mLowHeadHeap.clear();
	mHighStamps.clear();
	mLowStamps.clear();
	mCount = 0;
	mNaNCount = 0;
}
