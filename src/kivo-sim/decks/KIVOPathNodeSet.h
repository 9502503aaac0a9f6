#ifndef KIVO_PATH_NODE_SET_H
#define KIVO_PATH_NODE_SET_H

#include <cstdint>
#include <vector>

// The node ids a search has listed, open or closed: graphs ask about every
// neighbour they offer, so the answer must not walk the lists. Ids up to a
// million (every cell of a large grid) are marked in a table by search
// number, so a new search clears nothing; larger ids go to an
// open-addressing hash set.
class KIVOPathNodeSet {
public:
	bool Contains(uint32_t id) const {
		if (id < mMarks.size()) return mMarks[id] == mSearch;
		return ContainsLarge(id);
	}
	void Insert(uint32_t id);
	// Keeps the storage for the next search.
	void Clear();

private:
	static constexpr uint32_t kMarkedIDs = 1u << 20;
	static constexpr uint32_t kEmpty = 0xFFFFFFFF;

	bool ContainsLarge(uint32_t id) const;
	void InsertLarge(uint32_t id);
	uint32_t SlotOf(uint32_t id) const { return (id * 0x9E3779B1u) >> mShift; }
	void Grow();

	// the search number of the last search that listed each id
	std::vector<uint32_t> mMarks;
	uint32_t mSearch = 1;
	std::vector<uint32_t> mSlots;
	uint32_t mShift = 32;
	uint32_t mLargeCount = 0;
	bool mHasEmptyID = false;
};

#endif
