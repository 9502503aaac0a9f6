#include "qx-util/QXUtf8.h"

namespace {

// Subtracted from the plain base-64 sum of a sequence of 1 to 6 bytes.
const uint32_t kOffsetsFromUtf8[6] = {
	0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u,
};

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
		value = value * 64 + byte;
		++(*index);
		++count;
		// a run of continuation bytes longer than the offset table starts a new sequence
	} while (byte != 0 && count < kMaxSequenceBytes && bytes[*index] != 0 && IsContinuation(bytes[*index]));
	return value - kOffsetsFromUtf8[count - 1];
}
