#ifndef QX_SFMT_H
#define QX_SFMT_H

#include <cstdint>

// SFMT-19937: the SIMD-oriented Fast Mersenne Twister with period 2^19937 - 1,
// computed in plain C++. Its 156 128-bit words are kept as 624 32-bit words in
// little-endian word order, followed by the index of the next unread word; the
// layout is fixed (2500 bytes) because owners allocate the state zeroed.
struct QXSfmtState {
	static constexpr uint32_t WORD_COUNT = 624;

	uint32_t mWords[WORD_COUNT];
	uint32_t mIndex;
};

void sfmt_seed(QXSfmtState* state, uint32_t seed);
void sfmt_refill(QXSfmtState* state);

// The next 32-bit output: refills first when every word has been read, so the
// first read after seeding regenerates the whole state.
uint32_t sfmt_next_u32(QXSfmtState* state);

#endif
