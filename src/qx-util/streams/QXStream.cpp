/*
 * Gives streams their defaults and the helpers built on them. The defaults refuse: no bytes read
 * or written, a cursor move of -1, an unknown length. A subclass overrides what it announces in
 * GetCapabilities, and the helpers here check those bits first, then work through the virtual
 * calls alone.
 */
#include "qx-util/streams/QXStream.h"

#include "qx-util/streams/QXFormatBuffer.h"
#include "qx-vfs/qx_functions.h"

namespace {

constexpr uint32_t COPY_CHUNK = 1024;
constexpr uint32_t STACK_TEXT = 1024;

} // namespace

QXStream::~QXStream() {
}

void QXStream::Flush() {
}

uint32_t QXStream::GetLength() {
	return UNKNOWN_LENGTH;
}

bool QXStream::AtEnd() {
	// With the default unknown length this stays false for a cursor below 0xFFFFFFFF.
	return GetCursor() == GetLength();
}

uint32_t QXStream::ReadBytes(void*, uint32_t) {
	return 0;
}

int QXStream::SetCursor(uint32_t) {
	return -1;
}

uint32_t QXStream::WriteBytes(const void*, uint32_t) {
	return 0;
}

int QXStream::Seek(uint32_t offset, int origin) {
	if (!(GetCapabilities() & CAPS_SEEK)) return -1;

	const uint32_t cursor = GetCursor();
	const uint32_t length = GetLength();
	const uint32_t reach = GetSeekableLength();

	uint32_t target = 0;
	switch (origin) {
		case SEEK_SET:
			target = offset;
			break;
		case SEEK_CUR:
			// Cursor 5 with offset 0xFFFFFFFF wraps to 4, one byte back. From cursor 0 the same
			// offset gives 0xFFFFFFFF, a forward move that the range check below turns down.
			target = cursor + offset;
			break;
		case SEEK_END:
			if (length == UNKNOWN_LENGTH) return -1;
			target = length + offset;
			break;
		default:
			break;
	}

	// a move before the start wraps to a huge target and is refused here
	if (target > cursor && (reach == UNKNOWN_LENGTH || target > reach)) return -1;
	return SetCursor(target);
}

uint32_t QXStream::LookAhead(void* buffer, uint32_t size) {
	const uint32_t needed = CAPS_READ | CAPS_SEEK;
	if ((GetCapabilities() & needed) != needed) return 0;

	const uint32_t cursor = GetCursor();
	const uint32_t count = ReadBytes(buffer, size);
	// Going back passes Seek's range check even when the length is unknown. In a QXLexStream it
	// also walks the line counter back.
	Seek(cursor, SEEK_SET);
	return count;
}

uint32_t QXStream::Printf(const char* format, ...) {
	va_list args;
	va_start(args, format);
	const uint32_t count = VPrintf(format, args);
	va_end(args);
	return count;
}

uint32_t QXStream::VPrintf(const char* format, va_list args) {
	if (!(GetCapabilities() & CAPS_WRITE)) return 0;

	QXFormatBuffer buffer;
	const int len = buffer.Format(format, args);
	if (len <= 0) return 0;
	return WriteBytes(buffer.Text(), static_cast<uint32_t>(len));
}

STLString QXStream::ReadToString(uint32_t size) {
	if (size == 0) return STLString();

	char stackBuffer[STACK_TEXT + 1];
	char* buffer = stackBuffer;
	if (size > STACK_TEXT) {
		// The extra byte holds the terminator; it is added in size_t, which where that is 64 bits
		// keeps a size of 0xFFFFFFFF from wrapping to 0.
		buffer = static_cast<char*>(qx_malloc(static_cast<size_t>(size) + 1));
		if (!buffer) return STLString();
	}

	const uint32_t count = ReadBytes(buffer, size);
	buffer[count] = 0;
	// taken as a zero-terminated text: embedded zero bytes cut it short
	STLString text(buffer);

	if (buffer != stackBuffer) qx_free(buffer);
	return text;
}

uint32_t QXStream::WriteStream(QXStream& source) {
	if (!(source.GetCapabilities() & CAPS_READ) || !(GetCapabilities() & CAPS_WRITE)) return 0;

	uint8_t buffer[COPY_CHUNK];
	uint32_t total = 0;
	uint32_t read;
	do {
		// A read shorter than COPY_CHUNK counts as the end of the source: 2500 bytes come as 1024,
		// 1024 and 452, while 2048 bytes take a third read that returns 0.
		read = source.ReadBytes(buffer, COPY_CHUNK);
		if (read) {
			const uint32_t written = WriteBytes(buffer, read);
			total += written;
			if (written < read) break;
		}
	} while (read == COPY_CHUNK);
	return total;
}

uint32_t QXStream::WriteStream(QXStream& source, uint32_t size) {
	if (!(source.GetCapabilities() & CAPS_READ) || !(GetCapabilities() & CAPS_WRITE)) return 0;

	uint8_t buffer[COPY_CHUNK];
	uint32_t total = 0;
	uint32_t read;
	do {
		// For a size of 2500 the third round has total 2048 and wants 452, and that short read
		// also ends the loop.
		const uint32_t wanted = (static_cast<uint64_t>(total) + COPY_CHUNK > size) ? size - total : COPY_CHUNK;
		read = source.ReadBytes(buffer, wanted);
		if (read) total += WriteBytes(buffer, read);
	} while (read == COPY_CHUNK);
	return total;
}
