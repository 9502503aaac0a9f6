/*
 * Turns pairs of hex characters from a target stream into bytes, counting them in a cursor that
 * Open and Close reset. Close just forgets the target, which stays the caller's.
 */
#include "qx-util/codecs/QXHexReader.h"

QXHexReader::QXHexReader() :
	mTarget(nullptr),
	mCursor(0) {
}

QXHexReader::~QXHexReader() {
	Close();
}

uint32_t QXHexReader::GetCapabilities() {
	return mTarget ? CAPS_READ : 0;
}

uint32_t QXHexReader::GetCursor() {
	return mCursor;
}

uint32_t QXHexReader::GetLength() {
	return mCursor;
}

bool QXHexReader::Open(QXStream* target) {
	Close();
	mTarget = target;
	return true;
}

void QXHexReader::Close() {
	mCursor = 0;
	mTarget = nullptr;
}

uint32_t QXHexReader::ReadBytes(void* buffer, uint32_t size) {
	if (!mTarget) return 0;

	uint8_t* bytes = static_cast<uint8_t*>(buffer);
	uint32_t count = 0;
	for (; count < size; ++count) {
		char pair[2];
		// A lone last character is consumed but gives no byte.
		if (mTarget->ReadBytes(pair, 2) < 2) break;
		// malformed digits are not refused: they weigh in as 255
		const uint32_t high = STLString::hex_digit_value(static_cast<uint8_t>(pair[0]));
		const uint32_t low = STLString::hex_digit_value(static_cast<uint8_t>(pair[1]));
		// "4a" gives 16 * 4 + 10 = 74; larger sums keep their low 8 bits.
		bytes[count] = static_cast<uint8_t>(16 * high + low);
	}
	mCursor += count;
	return count;
}
