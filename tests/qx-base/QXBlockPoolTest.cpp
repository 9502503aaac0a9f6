/*
 * Exercises a pool of equal-sized blocks: their spacing and alignment, the order in which released
 * blocks return, and use by several threads at once. Blocks are filled with a known byte and read
 * back later, so an overlap between two live blocks shows up as a changed value.
 */
#include "qx-base/QXBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

uintptr_t Address(const void* block) {
	return reinterpret_cast<uintptr_t>(block);
}

} // namespace

TEST(BlockPool, BlocksMadeInARowLieSideBySideOnCacheLines) {
	for (size_t size : {1u, 64u, 65u, 376u}) {
		QXBlockPool pool(size);
		const size_t stride = pool.BlockSize();
		EXPECT_EQ(stride % QXBlockPool::kAlignment, 0u) << size;
		EXPECT_GE(stride, size);
		// With the two checks above, this pins the stride to the size rounded up to the next
		// multiple of kAlignment.
		EXPECT_LT(stride, size + QXBlockPool::kAlignment);
		std::vector<char*> blocks;
		for (int i = 0; i < 40; ++i) blocks.push_back(static_cast<char*>(pool.Alloc()));
		size_t adjacent = 0;
		for (size_t i = 0; i < blocks.size(); ++i) {
			ASSERT_NE(blocks[i], nullptr);
			EXPECT_EQ(Address(blocks[i]) % QXBlockPool::kAlignment, 0u);
			memset(blocks[i], int(i), size);
			if (i > 0 && blocks[i] == blocks[i - 1] + stride) ++adjacent;
		}
		// in order within each chunk; 40 blocks span at most two chunk changes
		EXPECT_GE(adjacent, blocks.size() - 3) << size;
		// Read only after the last block is written, so a write that ran into a neighbour is
		// caught.
		for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i][size - 1], char(i));
		for (char* block : blocks) pool.Release(block);
	}
}

TEST(BlockPool, AReleasedBlockIsTheNextHandedOut) {
	QXBlockPool pool(100);
	void* a = pool.Alloc();
	void* b = pool.Alloc();
	pool.Release(a);
	// Releasing null must change nothing: the next Alloc still has to return a.
	pool.Release(nullptr);
	EXPECT_EQ(pool.Alloc(), a);
	void* c = pool.Alloc();
	EXPECT_NE(c, a);
	EXPECT_NE(c, b);
	pool.Release(b);
	pool.Release(a);
	pool.Release(c);
}

TEST(BlockPool, ThreadsNeverShareABlock) {
	QXBlockPool pool(48);
	constexpr int kThreads = 4;
	constexpr int kRounds = 2000;
	std::vector<std::vector<void*>> kept(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		threads.emplace_back([&pool, &kept, t] {
			for (int i = 0; i < kRounds; ++i) {
				void* block = pool.Alloc();
				memset(block, t, pool.BlockSize());
				if (i % 2) {
					// Each thread touches only its own kept[t], and kept is sized before the
					// threads start, so no lock is needed.
					kept[t].push_back(block);
				} else {
					pool.Release(block);
				}
			}
		});
	}
	for (std::thread& thread : threads) thread.join();
	std::set<void*> distinct;
	for (int t = 0; t < kThreads; ++t) {
		for (void* block : kept[t]) {
			EXPECT_TRUE(distinct.insert(block).second);
			EXPECT_EQ(static_cast<char*>(block)[0], char(t));
		}
	}
	// Odd rounds keep their block: 4 threads * 1000 = 4000 distinct addresses.
	EXPECT_EQ(distinct.size(), size_t(kThreads * kRounds / 2));
}

#if defined(__SANITIZE_ADDRESS__)
TEST(BlockPoolDeathTest, AUseAfterReleaseIsReported) {
	QXBlockPool pool(64);
	volatile char* block = static_cast<char*>(pool.Alloc());
	pool.Release(const_cast<char*>(block));
	EXPECT_DEATH(block[8] = 1, "use-after-poison");
}
#endif
