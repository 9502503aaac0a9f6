#ifndef QX_MEM_STREAM_H
#define QX_MEM_STREAM_H

#include "qx-util/streams/QXStream.h"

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
		const uint32_t inChunk = mCursor - mHotStart;
		if (inChunk < mHotSpan && size < mHotSpan - inChunk) {
			CopySmall(mHotData + inChunk, static_cast<const uint8_t*>(buffer), size);
			mCursor += size;
			if (mCursor > mLength) mLength = mCursor;
			return size;
		}
		return WriteBytesSlow(buffer, size);
	}

	uint32_t GetChunkCount() const { return mChunkCount; }

private:
	// records of a few bytes are most writes: copied without a library call
	static void CopySmall(uint8_t* destination, const uint8_t* source, uint32_t size) {
		if (size - 4 <= 4) {
			uint32_t head, tail;
			memcpy(&head, source, 4);
			memcpy(&tail, source + size - 4, 4);
			memcpy(destination, &head, 4);
			memcpy(destination + size - 4, &tail, 4);
		} else if (size - 8 <= 8) {
			uint64_t head, tail;
			memcpy(&head, source, 8);
			memcpy(&tail, source + size - 8, 8);
			memcpy(destination, &head, 8);
			memcpy(destination + size - 8, &tail, 8);
		} else {
			memcpy(destination, source, size);
		}
	}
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
	// the chunk the last write ended in, from stream offset mHotStart on, so
	// small writes inside it need neither a division, a table lookup nor a
	// reserve; mHotSpan is the chunk size, or 0 while there is no such chunk
	// (guest storage, no chunks yet) or the cursor is past the end, where a
	// write must first fill the gap
	uint8_t* mHotData;
	uint32_t mHotStart;
	uint32_t mHotSpan;
};

#endif
