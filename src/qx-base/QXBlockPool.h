#ifndef QX_BLOCK_POOL_H
#define QX_BLOCK_POOL_H

#include <cstddef>
#include <mutex>
#include <vector>

// Blocks of one size, carved in address order from chunks that the pool
// keeps for its lifetime: objects made one after another lie side by side,
// and a walk over them in that order reads memory forwards. Blocks are
// aligned to the cache line; a released block is the next one handed out.
// Safe to use from several threads.
class QXBlockPool {
public:
	static constexpr size_t kAlignment = 64;

	// The block size rounds up to kAlignment.
	explicit QXBlockPool(size_t blockSize);
	~QXBlockPool();
	QXBlockPool(const QXBlockPool&) = delete;
	QXBlockPool& operator=(const QXBlockPool&) = delete;

	size_t BlockSize() const { return mBlockSize; }
	// Null only when the system has no memory left.
	void* Alloc();
	// A block of this pool; null is ignored.
	void Release(void* block);

private:
	struct FreeBlock {
		FreeBlock* mNext;
	};

	bool AddChunk();
	size_t ChunkBytes(size_t index) const;

	const size_t mBlockSize;
	std::mutex mMutex;
	FreeBlock* mFree = nullptr;
	// the part of the newest chunk not handed out yet
	char* mCarve = nullptr;
	char* mCarveEnd = nullptr;
	std::vector<void*> mChunks;
};

#endif
