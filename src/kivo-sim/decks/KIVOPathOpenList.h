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
// Each state carries a stamp: pushes at the head take the next stamp above
// all others while the head is the highest stamp, and the next one below
// while the list runs reversed. Two heaps keyed by (score, stamp), one for
// each direction, then give the best state in O(log n); entries of states
// that already left are dropped when they surface.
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
	struct Entry {
		float mScore;
		uint32_t mState;
		int64_t mStamp;
	};
	// heap orders: the top is the best entry for each direction
	struct WorseWhenHighestStampIsHead {
		bool operator()(const Entry& a, const Entry& b) const {
			return a.mScore > b.mScore || (a.mScore == b.mScore && a.mStamp < b.mStamp);
		}
	};
	struct WorseWhenLowestStampIsHead {
		bool operator()(const Entry& a, const Entry& b) const {
			return a.mScore > b.mScore || (a.mScore == b.mScore && a.mStamp > b.mStamp);
		}
	};

	void DropEntries();
	template <typename Order>
	uint32_t PopFrom(std::vector<Entry>& heap);
	void DropLeftAtHead();
	uint32_t HeadState() const { return mReversed ? mOrder.front() : mOrder.back(); }

	std::vector<Entry> mHighHeadHeap;
	std::vector<Entry> mLowHeadHeap;
	// every pushed state in stamp order, low to high; states that left are
	// dropped from the ends as they come up: it finds the head
	std::deque<uint32_t> mOrder;
	std::vector<bool> mOpen;
	std::vector<bool> mNaN;
	int64_t mHighStamp = 0;
	int64_t mLowStamp = 0;
	uint32_t mCount = 0;
	uint32_t mNaNCount = 0;
	bool mReversed = false;
};

#endif
