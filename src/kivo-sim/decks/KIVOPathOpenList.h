#ifndef KIVO_PATH_OPEN_LIST_H
#define KIVO_PATH_OPEN_LIST_H

#include <cstdint>
#include <vector>

// The open states of a search, in the order of a list that takes new states
// at its head and is reversed each time a state leaves it. That order breaks
// ties: the best state is the one of lowest score nearest the head, except
// that a head whose score is NaN is taken as it is (nothing compares below
// it). States are numbered from 0 in the order they are pushed; a state that
// left is never pushed again.
//
// Each state carries a stamp: pushes at the head take the next stamp above
// all others while the head is the highest stamp, and the next one below
// while the list runs reversed. Two heaps of (score, stamp) keys, one for
// each direction, then give the best state in O(log n); keys of states that
// already left are dropped when they surface.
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
	// A key orders by score, then by stamp; the stamp is kept in the low
	// half as an offset from the middle of the 32-bit range, read upside
	// down for the heap whose head is the highest stamp.
	static constexpr uint32_t kStampMiddle = 0x80000000;

	uint32_t StateOfStamp(uint32_t stamp) const {
		return stamp > kStampMiddle ? mHighStamps[stamp - kStampMiddle - 1] : mLowStamps[kStampMiddle - stamp];
	}
	uint32_t PopFrom(std::vector<uint64_t>& heap, bool highStampIsHead);
	// The state at the head of the list, for a NaN check.
	uint32_t FindHead() const;
	void DropEntries();

	std::vector<uint64_t> mHighHeadHeap;
	std::vector<uint64_t> mLowHeadHeap;
	// the states of stamps middle + 1, + 2, ... and middle, middle - 1, ...
	std::vector<uint32_t> mHighStamps;
	std::vector<uint32_t> mLowStamps;
	std::vector<uint8_t> mOpen;
	std::vector<uint8_t> mNaN;
	uint32_t mCount = 0;
	uint32_t mNaNCount = 0;
	bool mReversed = false;
};

#endif
