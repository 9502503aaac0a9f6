/*
 * Stores a byte stream either in chunks from qx_malloc or in a buffer borrowed from the caller; a
 * non-null mGuestBuffer decides which. Writes that miss the hot chunk go through Reserve, which
 * secures storage and may leave the guest buffer, then through ForEachSpan, which hides the kind
 * of storage from the copy helpers. The storage has to cover mLength, and the hot fields have to
 * be reset whenever the chunks are freed.
 */
#include "qx-util/streams/QXMemStream.h"

#include "qx-base/QXAssert.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <cstring>

QXMemStream::QXMemStream() :
	mGuestBuffer(nullptr),
	mGuestSize(0),
	mChunkSize(DEFAULT_CHUNK_SIZE),
	mChunkCount(0),
	mTableSize(0),
	mChunks(nullptr),
	mCursor(0),
	mLength(0),
	mHotData(nullptr),
	mHotStart(0),
	mHotSpan(0) {
}

QXMemStream::~QXMemStream() {
	Clear();
}

// Forgets the guest buffer without freeing it, as the stream only borrows it; mChunkSize stays.
void QXMemStream::Clear() {
	FreeChunks();
	mGuestBuffer = nullptr;
	mGuestSize = 0;
	mCursor = 0;
	mLength = 0;
}

void QXMemStream::FreeChunks() {
	for (uint32_t i = 0; i < mChunkCount; ++i) {
		qx_free(mChunks[i]);
	}
	qx_free(mChunks);
	mChunks = nullptr;
	mChunkCount = 0;
	mTableSize = 0;
	mHotData = nullptr;
	mHotStart = 0;
	mHotSpan = 0;
}

void QXMemStream::SetChunkSize(uint32_t chunkSize) {
	QX_ASSERT(chunkSize);
	// Chunks already held have the old size while offsets are divided by mChunkSize, so the
	// contents are dropped before it changes.
	Clear();
	mChunkSize = chunkSize;
}

bool QXMemStream::AllocChunks(uint32_t count) {
	if (count <= mChunkCount) return true;

	uint8_t** table = mChunks;
	uint32_t tableSize = mTableSize;
	if (count > mTableSize) {
		// A full table of 4 slots asked for a fifth gets 6, from 4 * 3 / 2, worked out in 64 bits
		// so the product cannot wrap.
		tableSize = static_cast<uint32_t>(std::min<uint64_t>(UINT32_MAX, std::max<uint64_t>(count, uint64_t { mTableSize } * 3 / 2)));
		table = static_cast<uint8_t**>(qx_malloc(sizeof(uint8_t*) * tableSize));
		if (!table) return false;
		if (mChunks) memcpy(table, mChunks, sizeof(uint8_t*) * mChunkCount);
	}
	for (uint32_t i = mChunkCount; i < count; ++i) {
		table[i] = static_cast<uint8_t*>(qx_malloc(mChunkSize));
		if (!table[i]) {
			// Only this call's chunks are undone. mChunks and mChunkCount are still untouched, so
			// a failed growth leaves the stored bytes as they were.
			for (uint32_t j = mChunkCount; j < i; ++j) qx_free(table[j]);
			if (table != mChunks) qx_free(table);
			return false;
		}
	}
	if (table != mChunks) {
		qx_free(mChunks);
		mChunks = table;
		mTableSize = tableSize;
	}
	mChunkCount = count;
	return true;
}

bool QXMemStream::Reserve(uint32_t length) {
	if (mLength >= length) return true;
	if (mGuestBuffer && mGuestSize >= length) return true;

	if (mGuestBuffer) SetGuestBuffer(nullptr, 0);
	// one chunk more than strictly needed when the length ends on a boundary
	const uint64_t count = static_cast<uint64_t>(length) / mChunkSize + 1;
	// Chunk size 1 and length 0xFFFFFFFF give 0x100000000, which the cast below would turn into 0.
	if (count > UINT32_MAX) return false;
	return AllocChunks(static_cast<uint32_t>(count));
}

void QXMemStream::SetGuestBuffer(void* buffer, uint32_t size) {
	uint8_t* guest = static_cast<uint8_t*>(buffer);
	if (guest && size >= mLength) {
		// CopyOut reads the current storage, so it has to run before FreeChunks and before
		// mGuestBuffer is switched.
		if (mLength) CopyOut(0, guest, mLength);
		FreeChunks();
		mGuestBuffer = guest;
		mGuestSize = size;
		return;
	}
	if (!mGuestBuffer) return;

	// leaving guest storage: the bytes move into chunks
	uint8_t* old = mGuestBuffer;
	// Cleared before the copy, because ForEachSpan prefers a guest buffer and CopyIn would
	// otherwise write back into the old one.
	mGuestBuffer = nullptr;
	mGuestSize = 0;
	if (!AllocChunks(static_cast<uint32_t>(static_cast<uint64_t>(mLength) / mChunkSize + 1))) {
		mLength = 0;
		mCursor = 0;
		return;
	}
	if (mLength) CopyIn(0, old, mLength);
}

uint32_t QXMemStream::GetCapabilities() {
	return CAPS_READ | CAPS_WRITE | CAPS_SEEK;
}

uint32_t QXMemStream::GetCursor() {
	return mCursor;
}

uint32_t QXMemStream::GetLength() {
	return mLength;
}

int QXMemStream::SetCursor(uint32_t offset) {
	mCursor = offset;
	// Closes the inline write path, which would skip the ZeroFill of the gap; the next write goes
	// through WriteBytesSlow.
	if (offset > mLength) mHotSpan = 0;
	return 0;
}

template <typename SPAN_ACTION>
void QXMemStream::ForEachSpan(uint32_t offset, uint32_t size, SPAN_ACTION action) {
	if (mGuestBuffer) {
		action(mGuestBuffer + offset, 0, size);
		return;
	}
	uint32_t done = 0;
	while (done < size) {
		const uint32_t inChunk = offset % mChunkSize;
		// With 2048-byte chunks, 100 bytes from offset 2000 are split into 48 at the end of chunk
		// 0 and 52 at the start of chunk 1.
		const uint32_t count = std::min(mChunkSize - inChunk, size - done);
		action(mChunks[offset / mChunkSize] + inChunk, done, count);
		offset += count;
		done += count;
	}
}

void QXMemStream::CopyIn(uint32_t offset, const uint8_t* source, uint32_t size) {
	ForEachSpan(offset, size, [source](uint8_t* span, uint32_t done, uint32_t count) {
		memcpy(span, source + done, count);
	});
}

void QXMemStream::CopyOut(uint32_t offset, uint8_t* destination, uint32_t size) {
	ForEachSpan(offset, size, [destination](uint8_t* span, uint32_t done, uint32_t count) {
		memcpy(destination + done, span, count);
	});
}

void QXMemStream::ZeroFill(uint32_t offset, uint32_t size) {
	ForEachSpan(offset, size, [](uint8_t* span, uint32_t, uint32_t count) {
		memset(span, 0, count);
	});
}

uint32_t QXMemStream::WriteBytesSlow(const void* buffer, uint32_t size) {
	if (size == 0) return 0;

	const uint32_t end = mCursor + size;
	// a write whose end wraps past 4 GiB would land at the start of the stream
	if (end < mCursor) return 0;
	if (!Reserve(end)) return 0;

	// chunks are not cleared, so a gap left by a seek past the end would
	// otherwise read back as stale heap bytes
	if (mCursor > mLength) ZeroFill(mLength, mCursor - mLength);

	CopyIn(mCursor, static_cast<const uint8_t*>(buffer), size);
	mCursor = end;
	mLength = std::max(mLength, end);
	// An end of 4096 with 2048-byte chunks gives index 2, the extra chunk Reserve made, so the
	// next write already starts in the hot chunk.
	const uint32_t hotIndex = end / mChunkSize;
	if (!mGuestBuffer && hotIndex < mChunkCount) {
		mHotData = mChunks[hotIndex];
		mHotStart = hotIndex * mChunkSize;
		mHotSpan = mChunkSize;
	}
	return size;
}

uint32_t QXMemStream::ReadBytes(void* buffer, uint32_t size) {
	if (mCursor >= mLength) return 0;

	// Summed in 64 bits, so a huge size is cut to the bytes left instead of wrapping to an end
	// before the cursor.
	const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(mCursor) + size, mLength));
	size = end - mCursor;
	if (size == 0) return 0;

	if (!mGuestBuffer) QX_ASSERT(this->mChunks);
	CopyOut(mCursor, static_cast<uint8_t*>(buffer), size);
	mCursor = end;
	return size;
}
