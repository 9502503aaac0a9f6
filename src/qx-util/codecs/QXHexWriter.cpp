/*
 * Writes each byte to a target stream as two hex characters, high digit first, so 0x4A becomes
 * "4a". The cursor counts source bytes, not characters, and Close drops the target without closing
 * it.
 */
#include "qx-util/codecs/QXHexWriter.h"

QXHexWriter::QXHexWriter() :
	mTarget(nullptr),
	mCursor(0) {
}

QXHexWriter::~QXHexWriter() {
	Close();
}

uint32_t QXHexWriter::GetCapabilities() {
	return mTarget ? CAPS_WRITE : 0;
}

uint32_t QXHexWriter::GetCursor() {
	return mCursor;
}

uint32_t QXHexWriter::GetLength() {
	return mCursor;
}

bool QXHexWriter::Open(QXStream* target) {
	Close();
	mTarget = target;
	return true;
}

void QXHexWriter::Close() {
	mCursor = 0;
	mTarget = nullptr;
}

uint32_t QXHexWriter::WriteBytes(const void* buffer, uint32_t size) {
	static const char DIGITS[] = "0123456789abcdef";
	if (!mTarget) return 0;

	const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
	uint32_t count = 0;
	for (; count < size; ++count) {
		const char pair[2] = { DIGITS[bytes[count] >> 4], DIGITS[bytes[count] & 15] };
		// A pair cut short ends the write and its byte is not counted.
		if (mTarget->WriteBytes(pair, 2) < 2) break;
	}
	mCursor += count;
	return count;
}
