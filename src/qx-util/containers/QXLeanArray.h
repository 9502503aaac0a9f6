#ifndef QX_LEAN_ARRAY_H
#define QX_LEAN_ARRAY_H

#include <cstdint>
#include <new>

// A heap array whose size changes only when asked. Elements are held by value
// and default-constructed when storage is allocated (plain data stays
// uninitialised); growth always reallocates and copies.
template <typename T>
class QXLeanArray {
public:
	QXLeanArray() {}

	virtual void AllocElements(uint32_t count) {
		// nothrow so that Init can report a failed allocation instead of throwing
		mData = new (std::nothrow) T[count];
	}

	virtual void FreeElements() {
		delete[] mData;
	}

	virtual void Clear() {
		if (mSize && mData) {
			FreeElements();
		}
		mData = nullptr;
		mSize = 0;
	}

	virtual ~QXLeanArray() {
		Clear();
	}

	QXLeanArray(const QXLeanArray&) = delete;
	QXLeanArray& operator=(const QXLeanArray&) = delete;

	bool Init(uint32_t count) {
		Clear();
		if (count == 0) return true;
		AllocElements(count);
		if (!mData) return false;
		mSize = count;
		return true;
	}

	void Resize(uint32_t count) {
		const uint32_t oldSize = mSize;
		T* const oldData = mData;
		mSize = 0;
		mData = nullptr;

		if (count) {
			AllocElements(count);
			mSize = count;
			for (uint32_t i = 0; i < count && i < oldSize; ++i) {
				mData[i] = oldData[i];
			}
		}
		// the old block goes back the way a subclass allocated it
		if (oldData) {
			T* const newData = mData;
			mData = oldData;
			FreeElements();
			mData = newData;
		}
	}

	void Resize(uint32_t count, const T& fill) {
		const uint32_t oldSize = mSize;
		if (count <= oldSize) {
			Resize(count);
			return;
		}
		// fill may be one of our own elements, which Resize frees
		const T fillCopy = fill;
		Resize(count);
		for (uint32_t i = oldSize; i < count; ++i) {
			mData[i] = fillCopy;
		}
	}

	void Grow(uint32_t count) {
		if (mSize < count) {
			Resize(count);
		}
	}

	// Always one chunk beyond the request: asking for exactly 32 in chunks of 32 gives 64.
	void Grow(uint32_t count, uint32_t chunk) {
		Grow(ChunkedSize(count, chunk));
	}

	void Grow(uint32_t count, uint32_t chunk, const T& fill) {
		const uint32_t target = ChunkedSize(count, chunk);
		if (mSize < target) {
			Resize(target, fill);
		}
	}

	// Trades storage with another array, so a replacement can be allocated
	// in full before the old elements are given up.
	void Swap(QXLeanArray& other) {
		const uint32_t size = mSize;
		T* const data = mData;
		mSize = other.mSize;
		mData = other.mData;
		other.mSize = size;
		other.mData = data;
	}

	void Fill(const T& value) {
		for (uint32_t i = 0; i < mSize; ++i) {
			mData[i] = value;
		}
	}

	uint32_t Size() const { return mSize; }
	T* Data() { return mData; }
	const T* Data() const { return mData; }
	operator T*() { return mData; }
	operator const T*() const { return mData; }
	T& Elem(uint32_t index) { return mData[index]; }
	const T& Elem(uint32_t index) const { return mData[index]; }

protected:
	static uint32_t ChunkedSize(uint32_t count, uint32_t chunk) {
		return chunk * (count / chunk + 1);
	}

	uint32_t mSize = 0;
	T* mData = nullptr;
};

#endif
