#ifndef KIVO_PATH_NODE_SET_H
#define KIVO_PATH_NODE_SET_H

#include <cstdint>
#include <vector>

// The node ids a search has listed, open or closed: graphs ask about every
// neighbour they offer, so the answer must not walk the lists. Open
// addressing over 32-bit ids; the one id that marks an empty slot is kept
// apart.
class KIVOPathNodeSet {
public:
	bool Contains(uint32_t id) const;
	void Insert(uint32_t id);
	// Keeps the storage for the next search.
	void Clear();
	uint32_t Count() const { return mCount; }

private:
	static constexpr uint32_t kEmpty = 0xFFFFFFFF;

	uint32_t SlotOf(uint32_t id) const { return (id * 0x9E3779B1u) >> mShift; }
	void Grow();

	std::vector<uint32_t> mSlots;
	uint32_t mShift = 32;
	uint32_t mCount = 0;
	bool mHasEmptyID = false;
};

#endif
