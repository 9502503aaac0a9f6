#ifndef QX_LEAN_STACK_H
#define QX_LEAN_STACK_H

#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// A stack over a lean array that grows in fixed chunks. The array's size is the
// capacity; storage is kept across Reset so a refilled stack does not allocate.
template <typename T, uint32_t CHUNKSIZE>
class QXLeanStack : public QXLeanArray<T> {
public:
	QXLeanStack() {}
	~QXLeanStack() override {}

	void Push(const T& value) {
		if (this->mSize >= this->ChunkedSize(mTop + 1, CHUNKSIZE)) {
			this->mData[mTop] = value;
		} else {
			// value may be one of our own elements, which growing frees
			const T copy = value;
			this->Grow(mTop + 1, CHUNKSIZE);
			this->mData[mTop] = copy;
		}
		++mTop;
	}

	// Push for stacks that can grow long: the storage doubles instead of
	// gaining one chunk, so filling n elements copies O(n) of them in all.
	void PushGrowing(const T& value) {
		if (this->mSize < mTop + 1 + CHUNKSIZE) {
			const T copy = value;
			this->Grow(2 * (mTop + CHUNKSIZE));
			Push(copy);
			return;
		}
		Push(value);
	}

	// The element is left in place, not destroyed.
	void Pop() {
		if (mTop) --mTop;
	}

	uint32_t GetTop() const { return mTop; }

	void SetTop(uint32_t top) {
		this->Grow(top, CHUNKSIZE);
		mTop = top;
	}

	void Reset() { mTop = 0; }

private:
	uint32_t mTop = 0;
};

#endif
