/*
 * Decodes UTF-8 one sequence at a time in two ways. utf8_next_codepoint takes NUL-terminated text
 * and accepts malformed bytes, while utf8_next_checked stays within an end pointer and returns
 * null for them.
 */
#include "qx-util/streams/QXUtf8.h"

#include <cstddef>

namespace {

// Subtracted from the plain base-64 sum of a sequence of 1 to 6 bytes.
const uint32_t kOffsetsFromUtf8[6] = {
	0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u,
};

// Has to match the number of entries in kOffsetsFromUtf8, which is indexed by count - 1.
const int kMaxSequenceBytes = 6;

bool IsContinuation(unsigned char byte) {
	return (byte & 0xC0) == 0x80;
}

} // namespace

uint32_t utf8_next_codepoint(const char* text, int* index) {
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
	uint32_t value = 0;
	int count = 0;
	unsigned char byte;
	do {
		byte = bytes[*index];
		// Marker bits are summed in too and come off at the end: C3 A9 gives 195 * 64 + 169 =
		// 12649, less 0x3080 is 233, U+00E9.
		value = value * 64 + byte;
		++(*index);
		++count;
		// a run of continuation bytes longer than the offset table starts a new sequence
	} while (byte != 0 && count < kMaxSequenceBytes && bytes[*index] != 0 && IsContinuation(bytes[*index]));
	return value - kOffsetsFromUtf8[count - 1];
}

const unsigned char* utf8_next_checked(const unsigned char* p, const unsigned char* end, uint32_t& codePoint) {
	// Read before any look at end, so p must be below end.
	const unsigned char lead = *p;
	if (lead < 0x80) {
		codePoint = lead;
		return p + 1;
	}
	size_t length;
	uint32_t value;
	if (lead >= 0xC2 && lead <= 0xDF) {
		length = 2;
		value = lead & 0x1Fu;
	} else if (lead >= 0xE0 && lead <= 0xEF) {
		length = 3;
		value = lead & 0x0Fu;
	} else if (lead >= 0xF0 && lead <= 0xF4) {
		length = 4;
		value = lead & 0x07u;
	} else {
		return nullptr;
	}
	if (static_cast<size_t>(end - p) < length) return nullptr;
	for (size_t i = 1; i < length; ++i) {
		if ((p[i] & 0xC0) != 0x80) return nullptr;
		value = (value << 6) | (p[i] & 0x3Fu);
	}
	const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
	// E0 80 80 yields 0, below 0x800, and ED A0 80 yields the surrogate 0xD800; both return null
	// with codePoint unchanged.
	if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return nullptr;
	codePoint = value;
	return p + length;
}
