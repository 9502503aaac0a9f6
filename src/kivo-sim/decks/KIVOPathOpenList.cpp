#include "kivo-sim/decks/KIVOPathOpenList.h"

#include "qx-util/QXAssert.h"

#include <algorithm>
#include <cmath>

void KIVOPathOpenList::Push(uint32_t state, float score) {
	QX_ASSERT(state == mOpen.size());
	const bool isNaN = std::isnan(score);
	mOpen.push_back(true);
	mNaN.push_back(isNaN);
	++mCount;
	Entry entry{score, state, 0};
	if (mReversed) {
		entry.mStamp = --mLowStamp;
		mOrder.push_front(state);
	} else {
		entry.mStamp = ++mHighStamp;
		mOrder.push_back(state);
	}
	// a NaN never wins from behind the head, so the heaps need not know it
	if (isNaN) {
		++mNaNCount;
		return;
	}
	mHighHeadHeap.push_back(entry);
	std::push_heap(mHighHeadHeap.begin(), mHighHeadHeap.end(), WorseWhenHighestStampIsHead());
	mLowHeadHeap.push_back(entry);
	std::push_heap(mLowHeadHeap.begin(), mLowHeadHeap.end(), WorseWhenLowestStampIsHead());
}

void KIVOPathOpenList::DropLeftAtHead() {
	if (mReversed) {
		while (!mOpen[mOrder.front()]) mOrder.pop_front();
	} else {
		while (!mOpen[mOrder.back()]) mOrder.pop_back();
	}
}

template <typename Order>
uint32_t KIVOPathOpenList::PopFrom(std::vector<Entry>& heap) {
	for (;;) {
		const uint32_t state = heap.front().mState;
		std::pop_heap(heap.begin(), heap.end(), Order());
		heap.pop_back();
		if (mOpen[state]) return state;
	}
}

uint32_t KIVOPathOpenList::PopBest() {
	QX_ASSERT(mCount);
	uint32_t best = 0;
	bool chosen = false;
	if (mNaNCount) {
		DropLeftAtHead();
		const uint32_t head = HeadState();
		if (mNaN[head]) {
			best = head;
			chosen = true;
			--mNaNCount;
		}
	}
	if (!chosen) {
		best = mReversed ? PopFrom<WorseWhenLowestStampIsHead>(mLowHeadHeap)
						 : PopFrom<WorseWhenHighestStampIsHead>(mHighHeadHeap);
	}
	mOpen[best] = false;
	--mCount;
	mReversed = !mReversed;
	// stale entries of an empty list need not wait to surface
	if (!mCount) DropEntries();
	return best;
}

void KIVOPathOpenList::Reset() {
	DropEntries();
	mOpen.clear();
	mNaN.clear();
	mReversed = false;
	mHighStamp = 0;
	mLowStamp = 0;
}

void KIVOPathOpenList::DropEntries() {
	mHighHeadHeap.clear();
	mLowHeadHeap.clear();
	mOrder.clear();
	mCount = 0;
	mNaNCount = 0;
}
