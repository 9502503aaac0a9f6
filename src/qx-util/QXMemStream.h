#ifndef QX_MEM_STREAM_H
#define QX_MEM_STREAM_H

#include "qx-util/QXStream.h"

#include <cstring>

// A growable in-memory stream kept in fixed-size chunks, so growing never
// moves the bytes already written.
class QXMemStream : public QXStream {
public:
	static constexpr uint32_t DEFAULT_CHUNK_SIZE = 2048;

	QXMemStream();
	~QXMemStream() override;

	void Clear();
	void SetChunkSize(uint32_t chunkSize);
	// false when the memory for that many bytes could not be had
	bool Reserve(uint32_t length);
	void SetGuestBuffer(void* buffer, uint32_t size);

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t offset) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override {
		// the common case, inline where the stream's type is known: a write
		// that ends inside the chunk the last one ended in
		if (!mGuestBuffer && mCursor <= mLength && mHotIndex < mChunkCount) {
			const uint32_t inChunk = mCursor - mHotStart;
			if (inChunk < mChunkSize && size < mChunkSize - inChunk) {
				memcpy(mChunks[mHotIndex] + inChunk, buffer, size);
				mCursor += size;
				if (mCursor > mLength) mLength = mCursor;
				return size;
			}
		}
		return WriteBytesSlow(buffer, size);
	}

	uint32_t GetChunkCount() const { return mChunkCount; }

private:
	void FreeChunks();
	uint32_t WriteBytesSlow(const void* buffer, uint32_t size);
	bool AllocChunks(uint32_t count);
	// walks the stored bytes from offset in contiguous spans
	template <typename SPAN_ACTION>
	void ForEachSpan(uint32_t offset, uint32_t size, SPAN_ACTION action);
	void CopyIn(uint32_t offset, const uint8_t* source, uint32_t size);
	void CopyOut(uint32_t offset, uint8_t* destination, uint32_t size);
	void ZeroFill(uint32_t offset, uint32_t size);

	uint8_t* mGuestBuffer;
	uint32_t mGuestSize;
	uint32_t mChunkSize;
	uint32_t mChunkCount;
	// slots in the chunk table: it grows by half again, so a stream written
	// to a few kilobytes at a time does not copy the table for every chunk
	uint32_t mTableSize;
	uint8_t** mChunks;
	uint32_t mCursor;
	uint32_t mLength;
	// the chunk the last write ended in (mHotStart = mHotIndex * mChunkSize),
	// so small writes inside it need neither a division nor a reserve
	uint32_t mHotIndex;
	uint32_t mHotStart;
};

#endif
