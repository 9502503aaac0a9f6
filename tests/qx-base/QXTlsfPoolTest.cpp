/*
 * Exercises an allocator that serves blocks of varying size from a buffer its caller owns:
 * rounding, refusal, merging, resizing, a long random run and the slot that points at a pool. The
 * fixture gives each test a new pool over its own 1 MiB vector, so tests share no blocks. Some
 * tests measure the largest request that succeeds before and after their traffic; getting the same
 * figure back shows that the released blocks merged again.
 */
#include "qx-base/QXTlsfPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

class TlsfPool : public ::testing::Test {
protected:
	void SetUp() override {
		mMemory.resize(kPoolBytes);
		// The pool hands out blocks from this storage, so mMemory must not be resized after this.
		mPool = tlsf_pool_create(mMemory.data(), mMemory.size());
		ASSERT_NE(mPool, nullptr);
	}

	// The largest request the pool can serve right now (multiples of 16).
	size_t LargestAllocation() {
		// Binary search in units of 16 bytes. Each trial block is released before the next try, so
		// the measurement leaves nothing allocated.
		size_t low = 0;
		size_t high = kPoolBytes / 16;
		while (low < high) {
			// Rounds up so that low = middle makes progress: with low 4 and high 5, middle is 5,
			// while rounding down would give 4 and never end.
			const size_t middle = (low + high + 1) / 2;
			void* block = tlsf_pool_alloc(mPool, middle * 16);
			if (block) {
				tlsf_pool_release(mPool, block);
				low = middle;
			} else {
				high = middle - 1;
			}
		}
		return low * 16;
	}

	static bool Aligned(const void* pointer) {
		return reinterpret_cast<uintptr_t>(pointer) % 16 == 0;
	}

	static const size_t kPoolBytes = 1 << 20;
	std::vector<unsigned char> mMemory;
	tlsf_pool_t mPool = nullptr;
};

} // namespace

TEST_F(TlsfPool, RequestsRoundToSixteenByteBlocks) {
	const struct {
		size_t request;
		size_t block;
	} cases[] = {
		{ 1, 16 }, { 12, 16 }, { 13, 16 }, { 16, 16 }, { 17, 32 }, { 100, 112 }, { 4096, 4096 }, { 4097, 4112 },
	};
	for (const auto& c : cases) {
		void* block = tlsf_pool_alloc(mPool, c.request);
		ASSERT_NE(block, nullptr) << c.request;
		EXPECT_TRUE(Aligned(block)) << c.request;
		EXPECT_EQ(tlsf_pool_block_size(block), c.block) << "request " << c.request;
	}
}

TEST_F(TlsfPool, RefusesWhatItCannotServe) {
	EXPECT_EQ(tlsf_pool_alloc(mPool, 0), nullptr);
	EXPECT_EQ(tlsf_pool_alloc(mPool, size_t(1) << 30), nullptr);
	// Rounding SIZE_MAX up to a multiple of 16 wraps to 0, so an unchecked request would look
	// tiny.
	EXPECT_EQ(tlsf_pool_alloc(mPool, SIZE_MAX), nullptr);
	EXPECT_EQ(tlsf_pool_alloc(mPool, kPoolBytes), nullptr);
	tlsf_pool_release(mPool, nullptr);

	unsigned char tiny[64];
	EXPECT_EQ(tlsf_pool_create(tiny, sizeof(tiny)), nullptr);
	EXPECT_EQ(tlsf_pool_create(nullptr, kPoolBytes), nullptr);
}

TEST_F(TlsfPool, ReleaseMergesNeighboursBackIntoOneBlock) {
	const size_t fresh = LargestAllocation();
	ASSERT_GT(fresh, kPoolBytes / 2);

	// release orders that merge with the previous block, the next block and both
	const int orders[][4] = { { 0, 1, 2, 3 }, { 3, 2, 1, 0 }, { 1, 3, 0, 2 }, { 2, 0, 3, 1 } };
	// With the blocks in address order, { 1, 3, 0, 2 } frees 1 between used neighbours, joins 0 to
	// it, and lets 2 close the gap between two free blocks.
	for (const auto& order : orders) {
		void* blocks[4];
		for (int i = 0; i < 4; ++i) {
			blocks[i] = tlsf_pool_alloc(mPool, 100000 + 16 * i);
			ASSERT_NE(blocks[i], nullptr);
		}
		// The four blocks hold about 400 KB, so the figure must drop here; otherwise the equality
		// below would prove nothing.
		EXPECT_LT(LargestAllocation(), fresh);
		for (int i : order) tlsf_pool_release(mPool, blocks[i]);
		EXPECT_EQ(LargestAllocation(), fresh);
	}
}

TEST_F(TlsfPool, ReusesReleasedBlockOfTheSameSize) {
	void* first = tlsf_pool_alloc(mPool, 200);
	// Keeps the released block from merging with the free rest of the pool, so the gap stays the
	// size that is asked for again.
	void* fence = tlsf_pool_alloc(mPool, 16);
	tlsf_pool_release(mPool, first);
	EXPECT_EQ(tlsf_pool_alloc(mPool, 200), first);
	tlsf_pool_release(mPool, fence);
}

TEST_F(TlsfPool, ResizeGrowsInPlaceMovesOrTrims) {
	unsigned char* block = static_cast<unsigned char*>(tlsf_pool_alloc(mPool, 64));
	memset(block, 0xA5, 64);

	// the rest of the pool follows as a free block: growth stays in place
	unsigned char* grown = static_cast<unsigned char*>(tlsf_pool_resize(mPool, block, 256));
	EXPECT_EQ(grown, block);
	EXPECT_EQ(tlsf_pool_block_size(grown), 256u);

	// a used neighbour forces a move that keeps the contents
	void* fence = tlsf_pool_alloc(mPool, 16);
	unsigned char* moved = static_cast<unsigned char*>(tlsf_pool_resize(mPool, grown, 1024));
	ASSERT_NE(moved, nullptr);
	EXPECT_NE(moved, grown);
	// Only the first 64 bytes were ever written; the rest of the grown block has no known content.
	for (int i = 0; i < 64; ++i) ASSERT_EQ(moved[i], 0xA5) << i;

	// shrinking trims in place and gives the tail back
	EXPECT_EQ(tlsf_pool_resize(mPool, moved, 100), moved);
	EXPECT_EQ(tlsf_pool_block_size(moved), 112u);
	EXPECT_EQ(moved[0], 0xA5);

	// a move that cannot be served fails and leaves the old block valid
	EXPECT_EQ(tlsf_pool_resize(mPool, moved, kPoolBytes), nullptr);
	EXPECT_EQ(tlsf_pool_block_size(moved), 112u);
	EXPECT_EQ(moved[63], 0xA5);

	// Size 0 returns null as well, and moved is not used after it. A null block turns resize into
	// an allocation.
	EXPECT_EQ(tlsf_pool_resize(mPool, moved, 0), nullptr);
	void* fresh = tlsf_pool_resize(mPool, nullptr, 48);
	EXPECT_NE(fresh, nullptr);
	EXPECT_EQ(tlsf_pool_block_size(fresh), 48u);
	tlsf_pool_release(mPool, fresh);
	tlsf_pool_release(mPool, fence);
}

TEST_F(TlsfPool, RandomTrafficKeepsContentsAndRecoversAllMemory) {
	const size_t fresh = LargestAllocation();
	struct Live {
		unsigned char* data;
		size_t size;
		unsigned char pattern;
	};
	std::vector<Live> live;
	// The fixed seed repeats the same traffic on each run of a build, so a failing step can be
	// replayed.
	std::mt19937 random(1234);

	auto check = [](const Live& block) {
		for (size_t i = 0; i < block.size; ++i) {
			if (block.data[i] != block.pattern) return false;
		}
		return true;
	};

	for (int step = 0; step < 5000; ++step) {
		const unsigned action = random() % 3;
		// About one size in eight is drawn from up to 20000 bytes, the others from up to 300, so
		// large and small blocks mix.
		const size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 300);
		if (action == 0 || live.empty()) {
			unsigned char* data = static_cast<unsigned char*>(tlsf_pool_alloc(mPool, size));
			if (!data) continue;
			ASSERT_TRUE(Aligned(data));
			ASSERT_GE(tlsf_pool_block_size(data), size);
			const unsigned char pattern = static_cast<unsigned char>(step);
			memset(data, pattern, size);
			live.push_back({ data, size, pattern });
		} else {
			const size_t index = random() % live.size();
			Live& block = live[index];
			ASSERT_TRUE(check(block)) << "step " << step;
			if (action == 1) {
				tlsf_pool_release(mPool, block.data);
				// block refers into live, so it must not be used once erase has shifted the
				// elements.
				live.erase(live.begin() + static_cast<long>(index));
			} else {
				unsigned char* data = static_cast<unsigned char*>(tlsf_pool_resize(mPool, block.data, size));
				// A failed resize leaves the old block valid, so its entry stays as it is for
				// later checks.
				if (!data) continue;
				ASSERT_TRUE(Aligned(data));
				block.data = data;
				// Only the bytes common to both sizes carry the pattern: growing from 100 to 300
				// checks 100, then the fill below covers all 300.
				block.size = size < block.size ? size : block.size;
				ASSERT_TRUE(check(block)) << "step " << step;
				block.size = size;
				memset(data, block.pattern, size);
			}
		}
	}
	for (const Live& block : live) {
		ASSERT_TRUE(check(block));
		tlsf_pool_release(mPool, block.data);
	}
	EXPECT_EQ(LargestAllocation(), fresh);
}

TEST_F(TlsfPool, DoubleReleaseStopsTheProcess) {
	void* block = tlsf_pool_alloc(mPool, 32);
	// A used neighbour keeps the released block from merging forward into the free rest of the
	// pool.
	tlsf_pool_alloc(mPool, 32);
	tlsf_pool_release(mPool, block);
	EXPECT_DEATH(tlsf_pool_release(mPool, block), "Assertion failed: \\(!IsFree\\(block\\)\\)");
}

TEST_F(TlsfPool, SlotIsEmptyUntilAPoolIsInstalled) {
	EXPECT_EQ(tlsf_pool_slot(), nullptr);
	tlsf_pool_set_slot(&mPool);
	ASSERT_EQ(tlsf_pool_slot(), &mPool);
	EXPECT_EQ(*tlsf_pool_slot(), mPool);
	// The slot holds the address of a fixture member, so it must be cleared before the fixture is
	// destroyed.
	tlsf_pool_set_slot(nullptr);
	EXPECT_EQ(tlsf_pool_slot(), nullptr);
}
