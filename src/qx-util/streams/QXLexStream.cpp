/*
 * Wraps a borrowed stream so that text can be walked in both directions while mLine follows the
 * line feeds passed. Whatever moves the cursor here goes through ReadByte or UnreadByte, so
 * position and line count change together. SetStream has to come first, since reading asserts a
 * stream.
 */
#include "qx-util/streams/QXLexStream.h"

#include "qx-base/QXAssert.h"

namespace {

constexpr uint8_t LINE_FEED = 10;

} // namespace

QXLexStream::QXLexStream() :
	mStream(nullptr),
	mLine(1) {
}

void QXLexStream::SetStream(QXStream* stream) {
	mStream = stream;
}

uint8_t QXLexStream::ReadByte() {
	QX_ASSERT(this->mStream);
	// At the end of the stream the fallback 0 comes back, which looks the same as a stored zero
	// byte.
	const uint8_t byte = static_cast<uint8_t>(mStream->Read<char>(0));
	if (byte == LINE_FEED) ++mLine;
	return byte;
}

uint8_t QXLexStream::UnreadByte() {
	QX_ASSERT(this->mStream);
	mStream->Seek(static_cast<uint32_t>(-1), SEEK_CUR);
	const uint8_t byte = static_cast<uint8_t>(mStream->Read<char>(0));
	mStream->Seek(static_cast<uint32_t>(-1), SEEK_CUR);
	if (byte == LINE_FEED) --mLine;
	return byte;
}

uint32_t QXLexStream::GetCapabilities() {
	// Without a stream this is 0, so the inherited Seek returns -1 before it asks for a cursor.
	return mStream ? (CAPS_READ | CAPS_SEEK) : 0;
}

uint32_t QXLexStream::GetCursor() {
	QX_ASSERT(this->mStream);
	return mStream->GetCursor();
}

uint32_t QXLexStream::GetLength() {
	QX_ASSERT(this->mStream);
	return mStream->GetLength();
}

uint32_t QXLexStream::ReadBytes(void* buffer, uint32_t size) {
	const uint32_t cursor = GetCursor();
	const uint32_t length = GetLength();
	const uint32_t left = (cursor < length) ? length - cursor : 0;
	// With 10 bytes, the cursor at 8 and size 5, left is 2 and two bytes are copied.
	if (size > left) size = left;

	uint8_t* bytes = static_cast<uint8_t*>(buffer);
	for (uint32_t i = 0; i < size; ++i) {
		bytes[i] = ReadByte();
	}
	return size;
}

int QXLexStream::SetCursor(uint32_t offset) {
	// walk there byte by byte so the line counter stays right
	const int32_t delta = static_cast<int32_t>(offset - GetCursor());
	if (delta > 0) {
		for (int32_t i = 0; i < delta; ++i) ReadByte();
	} else {
		for (int32_t i = 0; i < -static_cast<int64_t>(delta); ++i) UnreadByte();
	}
	return 0;
}
