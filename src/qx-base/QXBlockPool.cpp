#include "qx-base/QXBlockPool.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Blocks not handed out are out of bounds to the address sanitizer, as
// freed memory is: a use after release is reported.
void Poison(void* address, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
	__asan_poison_memory_region(address, size);
#else
	(void)address;
	(void)size;
#endif
}

void Unpoison(void* address, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
	__asan_unpoison_memory_region(address, size);
#else
	(void)address;
	(void)size;
#endif
}

// Chunks start small, for the pools of classes made a few times, and grow
// by doubling to this many blocks, so a pool of many costs few chunks.
constexpr size_t kFirstChunkBlocks = 16;
constexpr size_t kLargestChunkBlocks = 4096;

} // namespace

QXBlockPool::QXBlockPool(size_t blockSize)
	: mBlockSize(blockSize ? (blockSize + kAlignment - 1) / kAlignment * kAlignment : kAlignment) {}

QXBlockPool::~QXBlockPool() {
	for (size_t i = 0; i < mChunks.size(); ++i) {
		Unpoison(mChunks[i], ChunkBytes(i));
		free(mChunks[i]);
	}
}

size_t QXBlockPool::ChunkBytes(size_t index) const {
	const size_t doublings = index < 16 ? index : 16;
	size_t blocks = kFirstChunkBlocks << doublings;
	if (blocks > kLargestChunkBlocks) blocks = kLargestChunkBlocks;
	return blocks * mBlockSize;
}

bool QXBlockPool::AddChunk() {
	const size_t bytes = ChunkBytes(mChunks.size());
	void* chunk = aligned_alloc(kAlignment, bytes);
	if (!chunk) return false;
	mChunks.push_back(chunk);
	mCarve = static_cast<char*>(chunk);
	mCarveEnd = mCarve + bytes;
	Poison(chunk, bytes);
	return true;
}

void* QXBlockPool::Alloc() {
	std::lock_guard<std::mutex> lock(mMutex);
	void* block;
	if (mFree) {
		block = mFree;
		Unpoison(block, sizeof(FreeBlock));
		mFree = mFree->mNext;
	} else {
		if (mCarve == mCarveEnd && !AddChunk()) return nullptr;
		block = mCarve;
		mCarve += mBlockSize;
	}
	Unpoison(block, mBlockSize);
	return block;
}

void QXBlockPool::Release(void* block) {
	if (!block) return;
	std::lock_guard<std::mutex> lock(mMutex);
	FreeBlock* const freed = static_cast<FreeBlock*>(block);
	freed->mNext = mFree;
	mFree = freed;
	Poison(block, mBlockSize);
}
