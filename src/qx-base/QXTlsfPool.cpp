#include "qx-base/QXTlsfPool.h"

#include "qx-base/QXAssert.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// The size classes: 32 second-level lists per first-level class; sizes below
// 128 share first-level class 0 (lists 4 bytes apart), then one first-level
// class per power of two up to 2^30.
const unsigned kSlIndexCountLog2 = 5;
const unsigned kSlIndexCount = 1u << kSlIndexCountLog2;
const unsigned kFlIndexShift = 7;
const unsigned kFlIndexMax = 30;
const unsigned kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
const size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

const size_t kAlignSize = 16;
static_assert((kAlignSize & (kAlignSize - 1)) == 0, "pool alignment must be a power of two");

// Block header. prevPhys and size precede the user memory; the two free-list
// links overlay the first bytes of the user memory and exist only while the
// block is free. Unlike a 32-bit layout, prevPhys does not overlap the tail of
// the previous block: with 8-byte words that is what keeps every user pointer
// on a 16-byte boundary when block sizes are multiples of 16.
struct Block {
	Block* prevPhys; // valid only while the previous physical block is free
	size_t size;     // bit 0: this block is free, bit 1: previous block is free
	Block* nextFree;
	Block* prevFree;
};

const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;
const size_t kFlagBits = kFreeBit | kPrevFreeBit;

const size_t kBlockOverhead = offsetof(Block, nextFree);
const size_t kBlockSizeMin = sizeof(Block) - kBlockOverhead;
const size_t kBlockSizeMax = size_t(1) << kFlIndexMax;
static_assert(kBlockOverhead % kAlignSize == 0, "the header must keep user memory aligned");
static_assert(kBlockSizeMin % kAlignSize == 0, "the smallest block must be a whole alignment unit");

struct Control {
	Block nullBlock; // the empty marker of every free list
	uint32_t flBitmap;
	uint32_t slBitmap[kFlIndexCount];
	Block* blocks[kFlIndexCount][kSlIndexCount];
};

std::atomic<tlsf_pool_t*> sPoolSlot { nullptr };

unsigned HighestBit(size_t value) {
	return 63u - static_cast<unsigned>(__builtin_clzll(static_cast<unsigned long long>(value)));
}

unsigned LowestBit(uint32_t value) {
	return static_cast<unsigned>(__builtin_ctz(value));
}

size_t AlignUp(size_t value, size_t align) {
	return (value + (align - 1)) & ~(align - 1);
}

size_t BlockSize(const Block* block) { return block->size & ~kFlagBits; }
bool IsFree(const Block* block) { return (block->size & kFreeBit) != 0; }
bool IsPrevFree(const Block* block) { return (block->size & kPrevFreeBit) != 0; }
void SetSize(Block* block, size_t size) { block->size = size | (block->size & kFlagBits); }

char* ToPointer(Block* block) { return reinterpret_cast<char*>(block) + kBlockOverhead; }

Block* FromPointer(const void* pointer) {
	return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(pointer)) - kBlockOverhead);
}

Block* NextPhys(Block* block) {
	QX_ASSERT(BlockSize(block) != 0);
	return reinterpret_cast<Block*>(ToPointer(block) + BlockSize(block));
}

Block* LinkNext(Block* block) {
	Block* next = NextPhys(block);
	next->prevPhys = block;
	return next;
}

void MarkFree(Block* block) {
	Block* next = LinkNext(block);
	next->size |= kPrevFreeBit;
	block->size |= kFreeBit;
}

void MarkUsed(Block* block) {
	NextPhys(block)->size &= ~kPrevFreeBit;
	block->size &= ~kFreeBit;
}

// 0 when the request cannot be served.
size_t AdjustRequest(size_t size) {
	if (size == 0 || size >= kBlockSizeMax) return 0;
	const size_t aligned = AlignUp(size, kAlignSize);
	if (aligned >= kBlockSizeMax) return 0;
	return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void MappingInsert(size_t size, unsigned* fl, unsigned* sl) {
	if (size < kSmallBlockSize) {
		*fl = 0;
		*sl = static_cast<unsigned>(size / (kSmallBlockSize / kSlIndexCount));
	} else {
		const unsigned high = HighestBit(size);
		*sl = static_cast<unsigned>(size >> (high - kSlIndexCountLog2)) ^ kSlIndexCount;
		*fl = high - (kFlIndexShift - 1);
	}
}

// Rounds up to the next list start so any block of the list found fits.
void MappingSearch(size_t size, unsigned* fl, unsigned* sl) {
	if (size >= kSlIndexCount) {
		size += (size_t(1) << (HighestBit(size) - kSlIndexCountLog2)) - 1;
	}
	MappingInsert(size, fl, sl);
}

Block* SearchSuitableBlock(Control* control, unsigned* fl, unsigned* sl) {
	if (*fl >= kFlIndexCount) return nullptr;

	uint32_t slMap = control->slBitmap[*fl] & (~0u << *sl);
	if (!slMap) {
		const uint32_t flMap = control->flBitmap & (~0u << (*fl + 1));
		if (!flMap) return nullptr;
		*fl = LowestBit(flMap);
		slMap = control->slBitmap[*fl];
		QX_ASSERT(slMap != 0);
	}
	*sl = LowestBit(slMap);
	return control->blocks[*fl][*sl];
}

void RemoveFreeBlock(Control* control, Block* block, unsigned fl, unsigned sl) {
	Block* prev = block->prevFree;
	Block* next = block->nextFree;
	QX_ASSERT(prev && next);
	next->prevFree = prev;
	prev->nextFree = next;

	if (control->blocks[fl][sl] == block) {
		control->blocks[fl][sl] = next;
		if (next == &control->nullBlock) {
			control->slBitmap[fl] &= ~(1u << sl);
			if (!control->slBitmap[fl]) control->flBitmap &= ~(1u << fl);
		}
	}
}

void InsertFreeBlock(Control* control, Block* block, unsigned fl, unsigned sl) {
	Block* current = control->blocks[fl][sl];
	QX_ASSERT(current);
	QX_ASSERT(reinterpret_cast<uintptr_t>(ToPointer(block)) % kAlignSize == 0);
	block->nextFree = current;
	block->prevFree = &control->nullBlock;
	current->prevFree = block;
	control->blocks[fl][sl] = block;
	control->flBitmap |= 1u << fl;
	control->slBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* control, Block* block) {
	unsigned fl, sl;
	MappingInsert(BlockSize(block), &fl, &sl);
	RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, Block* block) {
	unsigned fl, sl;
	MappingInsert(BlockSize(block), &fl, &sl);
	InsertFreeBlock(control, block, fl, sl);
}

// A split leaves a remainder that needs its own header and a minimal body.
bool CanSplit(const Block* block, size_t size) {
	return BlockSize(block) >= sizeof(Block) + size;
}

// Cuts block to size and returns the rest as a free block linked to its
// neighbours; the caller files it.
Block* Split(Block* block, size_t size) {
	Block* remaining = reinterpret_cast<Block*>(ToPointer(block) + size);
	const size_t remainingSize = BlockSize(block) - (size + kBlockOverhead);
	QX_ASSERT(reinterpret_cast<uintptr_t>(ToPointer(remaining)) % kAlignSize == 0);
	QX_ASSERT(remainingSize >= kBlockSizeMin);

	remaining->size = remainingSize | (IsFree(block) ? kPrevFreeBit : 0);
	remaining->prevPhys = block;
	SetSize(block, size);
	MarkFree(remaining);
	return remaining;
}

// Folds block into its physical predecessor prev.
Block* Absorb(Block* prev, Block* block) {
	QX_ASSERT(BlockSize(prev) != 0);
	prev->size += BlockSize(block) + kBlockOverhead;
	LinkNext(prev);
	return prev;
}

Block* MergePrev(Control* control, Block* block) {
	if (!IsPrevFree(block)) return block;
	Block* prev = block->prevPhys;
	QX_ASSERT(prev && IsFree(prev));
	BlockRemove(control, prev);
	return Absorb(prev, block);
}

Block* MergeNext(Control* control, Block* block) {
	Block* next = NextPhys(block);
	if (!IsFree(next)) return block;
	BlockRemove(control, next);
	return Absorb(block, next);
}

void* PrepareUsed(Control* control, Block* block, size_t size) {
	if (!block) return nullptr;
	QX_ASSERT(BlockSize(block) >= size);
	if (CanSplit(block, size)) {
		BlockInsert(control, Split(block, size));
	}
	MarkUsed(block);
	return ToPointer(block);
}

} // namespace

tlsf_pool_t tlsf_pool_create(void* memory, size_t bytes) {
	if (!memory) return nullptr;
	const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
	const uintptr_t end = start + bytes;
	const uintptr_t controlStart = AlignUp(start, kAlignSize);
	const uintptr_t blocksStart = AlignUp(controlStart + sizeof(Control), kAlignSize);
	// the first block's header, its body, and the zero-sized used block that ends the pool
	if (end < blocksStart || end - blocksStart < 2 * kBlockOverhead + kBlockSizeMin) return nullptr;
	const size_t blockSize = ((end - blocksStart) & ~(kAlignSize - 1)) - 2 * kBlockOverhead;
	if (blockSize >= kBlockSizeMax) return nullptr;

	Control* control = reinterpret_cast<Control*>(controlStart);
	control->nullBlock.prevPhys = nullptr;
	control->nullBlock.size = 0;
	control->nullBlock.nextFree = &control->nullBlock;
	control->nullBlock.prevFree = &control->nullBlock;
	control->flBitmap = 0;
	for (unsigned fl = 0; fl < kFlIndexCount; ++fl) {
		control->slBitmap[fl] = 0;
		for (unsigned sl = 0; sl < kSlIndexCount; ++sl) {
			control->blocks[fl][sl] = &control->nullBlock;
		}
	}

	Block* block = reinterpret_cast<Block*>(blocksStart);
	block->prevPhys = nullptr;
	block->size = blockSize | kFreeBit;
	BlockInsert(control, block);

	Block* sentinel = LinkNext(block);
	sentinel->size = 0 | kPrevFreeBit;
	return control;
}

void* tlsf_pool_alloc(tlsf_pool_t pool, size_t size) {
	Control* control = static_cast<Control*>(pool);
	const size_t adjusted = AdjustRequest(size);
	if (!adjusted) return nullptr;

	unsigned fl, sl;
	MappingSearch(adjusted, &fl, &sl);
	Block* block = SearchSuitableBlock(control, &fl, &sl);
	if (!block || block == &control->nullBlock) return nullptr;
	RemoveFreeBlock(control, block, fl, sl);
	return PrepareUsed(control, block, adjusted);
}

void tlsf_pool_release(tlsf_pool_t pool, void* pointer) {
	if (!pointer) return;
	Control* control = static_cast<Control*>(pool);
	Block* block = FromPointer(pointer);
	QX_ASSERT(!IsFree(block));
	MarkFree(block);
	block = MergePrev(control, block);
	block = MergeNext(control, block);
	BlockInsert(control, block);
}

void* tlsf_pool_resize(tlsf_pool_t pool, void* pointer, size_t size) {
	if (pointer && size == 0) {
		tlsf_pool_release(pool, pointer);
		return nullptr;
	}
	if (!pointer) return tlsf_pool_alloc(pool, size);

	Control* control = static_cast<Control*>(pool);
	Block* block = FromPointer(pointer);
	QX_ASSERT(!IsFree(block));
	const size_t adjusted = AdjustRequest(size);
	if (!adjusted) return nullptr;

	Block* next = NextPhys(block);
	const size_t current = BlockSize(block);
	const size_t combined = current + BlockSize(next) + kBlockOverhead;

	if (adjusted > current && (!IsFree(next) || adjusted > combined)) {
		void* moved = tlsf_pool_alloc(pool, size);
		if (moved) {
			memcpy(moved, pointer, current < size ? current : size);
			tlsf_pool_release(pool, pointer);
		}
		return moved;
	}

	if (adjusted > current) {
		MergeNext(control, block);
		MarkUsed(block);
	}
	if (CanSplit(block, adjusted)) {
		BlockInsert(control, MergeNext(control, Split(block, adjusted)));
	}
	return pointer;
}

size_t tlsf_pool_block_size(const void* pointer) {
	return pointer ? BlockSize(FromPointer(pointer)) : 0;
}

tlsf_pool_t* tlsf_pool_slot() {
	return sPoolSlot.load(std::memory_order_acquire);
}

void tlsf_pool_set_slot(tlsf_pool_t* location) {
	sPoolSlot.store(location, std::memory_order_release);
}
