/*
 * Converts between bytes and base64 text, either one block at a time, where padding is handled, or
 * in runs of whole blocks packed through a 24-bit value. Both directions share the alphabet: the
 * constructor inverts it into mReverse, which the decoders index by character. The encoder keeps
 * no other state, so callers track positions and partial blocks.
 */
#include "qx-util/streams/QXBase64Encoder.h"

#include <cstring>

const char QXBase64Encoder::ALPHABET[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

QXBase64Encoder::QXBase64Encoder() {
	memset(mReverse, 0, sizeof(mReverse));
	for (uint8_t i = 0; i < 64; ++i) {
		// The cast keeps the index in 0 to 255 where char is signed; the decoders cast the same
		// way.
		mReverse[static_cast<uint8_t>(ALPHABET[i])] = i;
	}
}

// Size must be at least 1, since bytes[0] is read regardless. The single byte 0x4D gives indices
// 19 and 16, then padding: "TQ==".
void QXBase64Encoder::EncodeBlock(const uint8_t* bytes, uint32_t size, char* characters) const {
	const uint8_t b0 = bytes[0];
	const uint8_t b1 = size > 1 ? bytes[1] : 0;
	const uint8_t b2 = size > 2 ? bytes[2] : 0;
	characters[0] = ALPHABET[b0 >> 2];
	characters[1] = ALPHABET[((b0 & 3) << 4) | (b1 >> 4)];
	characters[2] = size > 1 ? ALPHABET[((b1 & 15) << 2) | (b2 >> 6)] : '=';
	characters[3] = size > 2 ? ALPHABET[b2 & 63] : '=';
}

uint32_t QXBase64Encoder::DecodeBlock(const char* characters, uint8_t* bytes) const {
	// All three bytes are written even for a short block, so the output needs room for 3.
	bytes[0] = bytes[1] = bytes[2] = 0;
	const uint8_t v0 = mReverse[static_cast<uint8_t>(characters[0])];
	const uint8_t v1 = mReverse[static_cast<uint8_t>(characters[1])];
	const uint8_t v2 = mReverse[static_cast<uint8_t>(characters[2])];
	const uint8_t v3 = mReverse[static_cast<uint8_t>(characters[3])];

	if (characters[0] == '=') return 0;
	bytes[0] = static_cast<uint8_t>((v0 << 2) | (v1 >> 4));
	if (characters[2] == '=') return 1;
	bytes[1] = static_cast<uint8_t>(((v1 & 15) << 4) | (v2 >> 2));
	if (characters[3] == '=') return 2;
	bytes[2] = static_cast<uint8_t>(((v2 & 3) << 6) | v3);
	return 3;
}

void QXBase64Encoder::EncodeBlocks(const uint8_t* bytes, uint32_t blocks, char* characters) const {
	for (uint32_t i = 0; i < blocks; ++i, bytes += 3, characters += 4) {
		const uint32_t v = (static_cast<uint32_t>(bytes[0]) << 16) | (static_cast<uint32_t>(bytes[1]) << 8) | bytes[2];
		characters[0] = ALPHABET[v >> 18];
		characters[1] = ALPHABET[(v >> 12) & 63];
		characters[2] = ALPHABET[(v >> 6) & 63];
		characters[3] = ALPHABET[v & 63];
	}
}

uint32_t QXBase64Encoder::DecodeWholeBlocks(const char* characters, uint32_t blocks, uint8_t* bytes) const {
	for (uint32_t i = 0; i < blocks; ++i, characters += 4, bytes += 3) {
		// Stopping before any write leaves this block's output bytes untouched, and the index i
		// equals the number of blocks already decoded.
		if ((characters[0] == '=') | (characters[2] == '=') | (characters[3] == '=')) return i;
		const uint32_t v = (static_cast<uint32_t>(mReverse[static_cast<uint8_t>(characters[0])]) << 18) |
			(static_cast<uint32_t>(mReverse[static_cast<uint8_t>(characters[1])]) << 12) |
			(static_cast<uint32_t>(mReverse[static_cast<uint8_t>(characters[2])]) << 6) |
			mReverse[static_cast<uint8_t>(characters[3])];
		bytes[0] = static_cast<uint8_t>(v >> 16);
		bytes[1] = static_cast<uint8_t>(v >> 8);
		bytes[2] = static_cast<uint8_t>(v);
	}
	return blocks;
}
