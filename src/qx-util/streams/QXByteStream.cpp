/*
 * Serves reads and writes from one memory block through a shared cursor. Until SetBuffer supplies
 * the memory, no capabilities are reported and transfers return 0.
 */
#include "qx-util/streams/QXByteStream.h"

#include <cstring>

QXByteStream::QXByteStream() :
	mBuffer(nullptr),
	mCursor(0),
	mLength(0),
	mCapacity(0) {
}

QXByteStream::~QXByteStream() {
}

void QXByteStream::SetBuffer(void* buffer, uint32_t capacity, uint32_t length) {
	mBuffer = static_cast<uint8_t*>(buffer);
	mCapacity = capacity;
	mLength = length;
	mCursor = 0;
}

void QXByteStream::SetLength(uint32_t length) {
	mLength = length;
}

uint32_t QXByteStream::GetCapabilities() {
	return mBuffer ? (CAPS_READ | CAPS_WRITE | CAPS_SEEK) : 0;
}

uint32_t QXByteStream::GetCursor() {
	return mCursor;
}

uint32_t QXByteStream::GetLength() {
	return mLength;
}

int QXByteStream::SetCursor(uint32_t offset) {
	// Any offset is accepted; reads and writes check the cursor themselves.
	mCursor = offset;
	return 0;
}

uint32_t QXByteStream::ReadBytes(void* buffer, uint32_t size) {
	// This test also keeps the subtraction below from wrapping when the cursor is past the length.
	if (!mBuffer || mCursor >= mLength) return 0;
	if (size > mLength - mCursor) size = mLength - mCursor;
	memcpy(buffer, mBuffer + mCursor, size);
	mCursor += size;
	return size;
}

uint32_t QXByteStream::WriteBytes(const void* buffer, uint32_t size) {
	if (!mBuffer || mCursor >= mCapacity) return 0;
	// A write is cut short at the capacity: with capacity 8 and cursor 6, 4 bytes become 2.
	if (size > mCapacity - mCursor) size = mCapacity - mCursor;
	if (size == 0) return 0;
	memcpy(mBuffer + mCursor, buffer, size);
	mCursor += size;
	if (mCursor > mLength) mLength = mCursor;
	return size;
}
