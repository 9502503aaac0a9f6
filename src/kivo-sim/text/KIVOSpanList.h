/*
 * Divides a growing length into consecutive spans, each free or occupied. Expand adds free length
 * at the end, Alloc cuts a span from the first free one that is large enough, and HasRoom asks the
 * same search without taking anything. The list owns its spans, and neither growing nor splitting
 * moves one, so a returned pointer holds as long as the list.
 */
#ifndef KIVO_SPAN_LIST_H
#define KIVO_SPAN_LIST_H

#include <cstdint>

template <typename T>
class KIVOSpan {
public:
	uint32_t mBase = 0;
	uint32_t mSize = 0;
	bool mOccupied = false;
	KIVOSpan* mPrev = nullptr;
	KIVOSpan* mNext = nullptr;
	T mData {};
};

// Spans tiling [0, mSize) without gaps, taken first-fit and split on the way.
// Spans are never given back, so every span before the first free one stays
// occupied: searches start there, and a full list answers at once.
template <typename T>
class KIVOSpanList {
public:
	typedef KIVOSpan<T> Span;

	KIVOSpanList() = default;
	KIVOSpanList(const KIVOSpanList&) = delete;
	KIVOSpanList& operator=(const KIVOSpanList&) = delete;
	~KIVOSpanList() {
		while (mHead) {
			Span* next = mHead->mNext;
			delete mHead;
			mHead = next;
		}
	}

	void Expand(uint32_t size) {
		if (size <= mSize) return;
		// A free tail is lengthened rather than followed by a second free span, as a request must
		// fit in one span: with 8 free at the end, growing from 8 to 16 leaves one span of 16.
		if (!mTail || mTail->mOccupied) {
			Span* span = new Span();
			span->mBase = mSize;
			span->mSize = size - mSize;
			span->mPrev = mTail;
			if (mTail) {
				mTail->mNext = span;
			} else {
				mHead = span;
			}
			mTail = span;
			if (!mFirstFree) mFirstFree = span;
		} else {
			mTail->mSize += size - mSize;
		}
		mSize = size;
	}

	Span* Alloc(uint32_t size) {
		Span* span = FindRoom(size);
		if (!span) return nullptr;
		// The front part is taken and the rest stays free behind it: 34 out of a span at 0 of size
		// 1024 leaves one at 34 of size 990. An exact fit needs no split.
		if (span->mSize > size) {
			Span* rest = new Span();
			rest->mBase = span->mBase + size;
			rest->mSize = span->mSize - size;
			rest->mPrev = span;
			rest->mNext = span->mNext;
			if (span->mNext) {
				span->mNext->mPrev = rest;
			} else {
				mTail = rest;
			}
			span->mNext = rest;
			span->mSize = size;
		}
		span->mOccupied = true;
		while (mFirstFree && mFirstFree->mOccupied) mFirstFree = mFirstFree->mNext;
		return span;
	}

	bool HasRoom(uint32_t size) const { return FindRoom(size) != nullptr; }

	Span* mHead = nullptr;
	Span* mTail = nullptr;
	uint32_t mSize = 0;

private:
	Span* mFirstFree = nullptr;

	Span* FindRoom(uint32_t size) const {
		for (Span* span = mFirstFree; span; span = span->mNext) {
			if (!span->mOccupied && span->mSize >= size) return span;
		}
		return nullptr;
	}
};

#endif
