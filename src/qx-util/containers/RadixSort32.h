#ifndef RADIX_SORT_32_H
#define RADIX_SORT_32_H

#include <cstdint>

// Base of a record sorted by RadixSort32: the key must be its first field.
struct QXRadixKey32Base {
	uint32_t mKey;

	operator uint32_t() const { return mKey; }
};

// Stable ascending sort by key, least significant byte first, over the caller's
// scratch array of the same size. Returns whichever array holds the result:
// the source when it was already sorted or no byte pass was needed.
// Counters are 32-bit so any u32 count of records sorts correctly.
template <typename RECORD>
RECORD* RadixSort32(RECORD* source, RECORD* scratch, uint32_t count) {
	if (count == 0) return source;

	uint32_t histograms[4][256] = {};
	bool sorted = true;
	uint32_t previousKey = 0;
	for (uint32_t i = 0; i < count; ++i) {
		const uint32_t key = source[i].mKey;
		++histograms[0][key & 0xFF];
		++histograms[1][(key >> 8) & 0xFF];
		++histograms[2][(key >> 16) & 0xFF];
		++histograms[3][key >> 24];
		if (i && key < previousKey) sorted = false;
		previousKey = key;
	}
	if (sorted) return source;

	const uint32_t firstKey = source[0].mKey;
	bool needed[4];
	for (uint32_t byte = 0; byte < 4; ++byte) {
		needed[byte] = histograms[byte][(firstKey >> (byte * 8)) & 0xFF] < count;

		uint32_t offset = 0;
		for (uint32_t bucket = 0; bucket < 256; ++bucket) {
			const uint32_t bucketCount = histograms[byte][bucket];
			histograms[byte][bucket] = offset;
			offset += bucketCount;
		}
	}

	RECORD* input = source;
	RECORD* output = scratch;
	for (uint32_t byte = 0; byte < 4; ++byte) {
		if (!needed[byte]) continue;
		uint32_t* const next = histograms[byte];
		const uint32_t shift = byte * 8;
		for (uint32_t i = 0; i < count; ++i) {
			output[next[(input[i].mKey >> shift) & 0xFF]++] = input[i];
		}
		RECORD* const swap = input;
		input = output;
		output = swap;
	}
	return input;
}

#endif
