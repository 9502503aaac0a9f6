#ifndef KIVO_PATH_OPEN_LIST_H
#define KIVO_PATH_OPEN_LIST_H

#include <cstdint>
#include <deque>
#include <vector>

// The open states of a search, in the order of a list that takes new states
// at its head and is reversed each time a state leaves it. That order breaks
// ties: the best state is the one of lowest score nearest the head, except
// that a head whose score is NaN is taken as it is (nothing compares below
// it). States are numbered from 0 in the order they are pushed; a state that
// left is never pushed again.
//
// Pushes at the head land at one end of the list or the other, depending on
// how often it was reversed, and picks come from either end of a score's
// ties. So the states of one score are kept as a chain in list order, new
// ones joined at either end, and a heap holds the scores that have states:
// the best state is an end of the lowest score's chain, found in O(log n).
class KIVOPathOpenList {
public:
	void Push(uint32_t state, float score);
	bool IsEmpty() const { return mCount == 0; }
	uint32_t Count() const { return mCount; }
	// Takes the best state off the list, then reverses the list.
	uint32_t PopBest();
	// Empty, for a new search numbering its states from 0 again.
	void Reset();

private:
	static constexpr uint32_t kNone = 0xFFFFFFFF;

	// The open states of one score, first to last in stored order: the
	// stored order is the list's, head first, while it is not reversed.
	struct Tie {
		uint32_t mScoreBits = 0;
		uint32_t mFirst = kNone;
		uint32_t mLast = kNone;
	};
	struct Link {
		uint32_t mPrev = kNone;
		uint32_t mNext = kNone;
		uint32_t mTie = kNone;
	};

	uint32_t FindTie(uint32_t scoreBits);
	void GrowTieTable();
	void Unlink(uint32_t state);
	// The state at the head of the list, for a NaN check.
	uint32_t FindHead();

	// min-heap of (ordered score bits, tie index) for the ties with states
	std::vector<uint64_t> mScores;
	std::vector<Tie> mTies;
	// tie index + 1 by score bits, open addressing; 0 is an empty slot
	std::vector<uint32_t> mTieTable;
	uint32_t mTieShift = 32;
	std::vector<Link> mLinks;
	std::vector<uint8_t> mOpen;
	// the states in stored order, for finding the head when NaNs are open;
	// states that left are dropped once they reach either end, so each is
	// passed over once however often the head is asked for
	std::deque<uint32_t> mStored;
	uint32_t mNaNTie = kNone;
	uint32_t mCount = 0;
	bool mReversed = false;
};

#endif
