#include "qx-util/system/QXUuidGen.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

namespace {

// Fills the buffer from the kernel's random source, or reports false: an
// identifier is never made from bytes that were not read.
bool ReadRandomBytes(uint8_t* buffer, size_t size) {
	size_t filled = 0;
	while (filled < size) {
		const ssize_t count = getrandom(buffer + filled, size - filled, 0);
		if (count < 0) {
			if (errno == EINTR) continue;
			return false;
		}
		filled += static_cast<size_t>(count);
	}
	return true;
}

} // namespace

STLString QXUuidGen::MakeRandomString() {
	uint8_t bytes[16];
	if (!ReadRandomBytes(bytes, sizeof bytes)) return STLString();
	return FormatAsVersion4(bytes);
}

STLString QXUuidGen::FormatAsVersion4(const uint8_t bytes[16]) {
	uint8_t value[16];
	for (int i = 0; i < 16; ++i) value[i] = bytes[i];
	value[6] = (value[6] & 0x4F) | 0x40; // version 4 in the high nibble
	value[8] = (value[8] & 0xBF) | 0x80; // variant: top bits 10

	char text[37];
	char* cursor = text;
	for (int i = 0; i < 16; ++i) {
		cursor += snprintf(cursor, 3, "%02x", value[i]);
		if (i == 3 || i == 5 || i == 7 || i == 9) *cursor++ = '-';
	}
	return STLString(text, 36);
}
