/*
 * Keeps the open states of a search so that the best one can be taken without scanning them. Push
 * files a state under its score's tie, a doubly linked chain, and the heap holds one entry for
 * each chain of comparable scores that has states. Reversing the list only flips mReversed, which
 * decides the end where states join and leave. NaN scores share one chain outside the heap and are
 * picked only from the head.
 */
#include "kivo-sim/decks/KIVOPathOpenList.h"

#include "qx-base/QXAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// The bits of a score as an unsigned number in the same order; both zeros
// are one score.
uint32_t OrderedBits(float score) {
	// Negative zero compares equal to zero, so this replaces it with positive zero and both get
	// the same bits.
	if (score == 0.0f) score = 0.0f;
	uint32_t bits = 0;
	std::memcpy(&bits, &score, sizeof(bits));
	// Negative scores are inverted so that larger magnitudes sort lower, and the others are lifted
	// above them: -1 becomes 0x407FFFFF and 1 becomes 0xBF800000.
	return (bits & 0x80000000) ? ~bits : (bits | 0x80000000);
}

} // namespace

// Finds the tie of a score or makes it. Ties stay after their states leave, so a score that
// returns reuses its entry. Growing first keeps the table at most half full, so the probe always
// meets a match or an empty slot.
uint32_t KIVOPathOpenList::FindTie(uint32_t scoreBits) {
	if ((mTies.size() + 1) * 2 > mTieTable.size()) GrowTieTable();
	const uint32_t mask = static_cast<uint32_t>(mTieTable.size()) - 1;
	for (uint32_t slot = (scoreBits * 0x9E3779B1u) >> mTieShift;; slot = (slot + 1) & mask) {
		const uint32_t held = mTieTable[slot];
		if (held == 0) {
			Tie tie;
			tie.mScoreBits = scoreBits;
			mTies.push_back(tie);
			mTieTable[slot] = static_cast<uint32_t>(mTies.size());
			return static_cast<uint32_t>(mTies.size()) - 1;
		}
		if (mTies[held - 1].mScoreBits == scoreBits) return held - 1;
	}
}

void KIVOPathOpenList::GrowTieTable() {
	const size_t size = mTieTable.empty() ? 256 : mTieTable.size() * 2;
	mTieTable.assign(size, 0);
	mTieShift = 32;
	for (size_t s = size; s > 1; s >>= 1) --mTieShift;
	const uint32_t mask = static_cast<uint32_t>(size) - 1;
	// The NaN tie goes in too, with score bits 0, but no lookup matches it: only a NaN's bits
	// would map to 0.
	for (size_t i = 0; i < mTies.size(); ++i) {
		uint32_t slot = (mTies[i].mScoreBits * 0x9E3779B1u) >> mTieShift;
		while (mTieTable[slot]) slot = (slot + 1) & mask;
		mTieTable[slot] = static_cast<uint32_t>(i) + 1;
	}
}

void KIVOPathOpenList::Push(uint32_t state, float score) {
	QX_ASSERT(state == mOpen.size());
	mOpen.push_back(1);
	mLinks.emplace_back();
	++mCount;
	const bool isNaN = std::isnan(score);
	uint32_t tieIndex = 0;
	if (isNaN) {
		// a NaN never wins from behind the head: its states only wait there
		if (mNaNTie == kNone) {
			mNaNTie = static_cast<uint32_t>(mTies.size());
			mTies.emplace_back();
		}
		tieIndex = mNaNTie;
	} else {
		tieIndex = FindTie(OrderedBits(score));
	}
	Tie& tie = mTies[tieIndex];
	Link& link = mLinks[state];
	link.mTie = tieIndex;
	if (tie.mFirst == kNone) {
		tie.mFirst = state;
		tie.mLast = state;
		if (!isNaN) {
			// Score in the high half, tie index in the low half, so the heap orders by score
			// first. It is added only when the chain was empty, which keeps one entry per score.
			mScores.push_back((static_cast<uint64_t>(tie.mScoreBits) << 32) | tieIndex);
			std::push_heap(mScores.begin(), mScores.end(), std::greater<uint64_t>());
		}
	} else if (mReversed) {
		// the head is the stored back
		link.mPrev = tie.mLast;
		mLinks[tie.mLast].mNext = state;
		tie.mLast = state;
	} else {
		link.mNext = tie.mFirst;
		mLinks[tie.mFirst].mPrev = state;
		tie.mFirst = state;
	}
	if (mReversed) {
		mStored.push_back(state);
	} else {
		mStored.push_front(state);
	}
}

// Mends the chain only; the heap and mStored are left to the callers. Removing a lone state sets
// both ends to kNone, which marks the tie as empty.
void KIVOPathOpenList::Unlink(uint32_t state) {
	Link& link = mLinks[state];
	Tie& tie = mTies[link.mTie];
	if (link.mPrev == kNone) {
		tie.mFirst = link.mNext;
	} else {
		mLinks[link.mPrev].mNext = link.mNext;
	}
	if (link.mNext == kNone) {
		tie.mLast = link.mPrev;
	} else {
		mLinks[link.mNext].mPrev = link.mPrev;
	}
}

// Needs at least one open state, or the loops would run off the end of mStored.
uint32_t KIVOPathOpenList::FindHead() {
	QX_ASSERT(mCount);
	if (!mReversed) {
		while (!mOpen[mStored.front()]) mStored.pop_front();
		return mStored.front();
	}
	while (!mOpen[mStored.back()]) mStored.pop_back();
	return mStored.back();
}

// With states 0, 1 and 2 pushed at one score, the head is 2 and leaves first; the reversal then
// puts 0 at the head, so 0 leaves next, before 1.
uint32_t KIVOPathOpenList::PopBest() {
	QX_ASSERT(mCount);
	uint32_t best = kNone;
	if (mNaNTie != kNone && mTies[mNaNTie].mFirst != kNone) {
		const uint32_t head = FindHead();
		if (mLinks[head].mTie == mNaNTie) best = head;
	}
	if (best == kNone) {
		// The cast keeps the low half, the tie index. The heap cannot be empty here: if only NaN
		// states were open, the head would have been one of them.
		const uint32_t tieIndex = static_cast<uint32_t>(mScores.front());
		const Tie& tie = mTies[tieIndex];
		best = mReversed ? tie.mLast : tie.mFirst;
		// The last state of this score is leaving, so its heap entry goes too, tested before
		// Unlink changes the ends.
		if (tie.mFirst == tie.mLast) {
			std::pop_heap(mScores.begin(), mScores.end(), std::greater<uint64_t>());
			mScores.pop_back();
		}
	}
	Unlink(best);
	mOpen[best] = 0;
	--mCount;
	mReversed = !mReversed;
	if (!mCount) mStored.clear();
	return best;
}

void KIVOPathOpenList::Reset() {
	mScores.clear();
	mTies.clear();
	// The slots refer to entries of mTies, so they are zeroed along with it; the table keeps its
	// size and mTieShift stays right.
	std::fill(mTieTable.begin(), mTieTable.end(), 0);
	mStored.clear();
	mLinks.clear();
	mOpen.clear();
	mNaNTie = kNone;
	mCount = 0;
	mReversed = false;
}
