/*
 * Seeding fills the 624 words from one number, corrects their parity and marks them as used up;
 * drawing hands them out in turn and rebuilds them in place once exhausted. The 128-bit steps run
 * on four 32-bit lanes. Seed before drawing, because an all-zero state only regenerates zeros.
 */
#include "qx-util/maths/QXSfmt.h"

namespace {

// The published SFMT-19937 parameter set.
constexpr uint32_t N128 = QXSfmtState::WORD_COUNT / 4; // 156
constexpr uint32_t POS1 = 122;
constexpr uint32_t SL1 = 18;
constexpr uint32_t SL2 = 1; // bytes
constexpr uint32_t SR1 = 11;
constexpr uint32_t SR2 = 1; // bytes
constexpr uint32_t MASK[4] = { 0xDFFFFFEFu, 0xDDFECB7Fu, 0xBFFAFFFFu, 0xBFFFFFF6u };
constexpr uint32_t PARITY[4] = { 0x00000001u, 0x00000000u, 0x00000000u, 0x13C9E684u };

struct Word128 {
	uint32_t lane[4]; // lane 0 is the least significant
};

Word128 Load(const QXSfmtState& state, uint32_t index) {
	const uint32_t* words = state.mWords + 4 * index;
	return { { words[0], words[1], words[2], words[3] } };
}

void Store(QXSfmtState& state, uint32_t index, const Word128& value) {
	uint32_t* words = state.mWords + 4 * index;
	for (int i = 0; i < 4; ++i) words[i] = value.lane[i];
}

// Whole-128-bit shifts by a byte count, done as two 64-bit halves.
Word128 ShiftLeftBytes(const Word128& in, uint32_t bytes) {
	const uint64_t high = (static_cast<uint64_t>(in.lane[3]) << 32) | in.lane[2];
	const uint64_t low = (static_cast<uint64_t>(in.lane[1]) << 32) | in.lane[0];
	const uint32_t bits = bytes * 8;
	// The byte count must be 1 to 7: at 0 the carry would shift a 64-bit half by 64, which is
	// undefined. With 1, the top 8 bits of low become the bottom 8 of high.
	const uint64_t outHigh = (high << bits) | (low >> (64 - bits));
	const uint64_t outLow = low << bits;
	return { { static_cast<uint32_t>(outLow), static_cast<uint32_t>(outLow >> 32),
		static_cast<uint32_t>(outHigh), static_cast<uint32_t>(outHigh >> 32) } };
}

Word128 ShiftRightBytes(const Word128& in, uint32_t bytes) {
	const uint64_t high = (static_cast<uint64_t>(in.lane[3]) << 32) | in.lane[2];
	const uint64_t low = (static_cast<uint64_t>(in.lane[1]) << 32) | in.lane[0];
	const uint32_t bits = bytes * 8;
	const uint64_t outHigh = high >> bits;
	const uint64_t outLow = (low >> bits) | (high << (64 - bits));
	return { { static_cast<uint32_t>(outLow), static_cast<uint32_t>(outLow >> 32),
		static_cast<uint32_t>(outHigh), static_cast<uint32_t>(outHigh >> 32) } };
}

Word128 Recursion(const Word128& a, const Word128& b, const Word128& r1, const Word128& r2) {
	const Word128 x = ShiftLeftBytes(a, SL2);
	const Word128 y = ShiftRightBytes(r1, SR2);
	Word128 out;
	for (int i = 0; i < 4; ++i) {
		out.lane[i] = a.lane[i] ^ x.lane[i] ^ ((b.lane[i] >> SR1) & MASK[i]) ^ y.lane[i] ^ (r2.lane[i] << SL1);
	}
	return out;
}

// Makes sure the state lies on the full period: when the parity check fails,
// flip the lowest set bit of the parity vector (bit 0 of word 0).
void CertifyPeriod(QXSfmtState& state) {
	uint32_t inner = 0;
	for (int i = 0; i < 4; ++i) inner ^= state.mWords[i] & PARITY[i];
	// Folding by 16, 8, 4, 2 and 1 leaves in bit 0 the XOR of all 32 bits, which is 1 when an odd
	// number of them is set.
	for (int shift = 16; shift > 0; shift >>= 1) inner ^= inner >> shift;
	if (inner & 1) return;

	for (int i = 0; i < 4; ++i) {
		for (uint32_t bit = 1; bit; bit <<= 1) {
			if (bit & PARITY[i]) {
				// The bit is part of PARITY, so flipping it alone makes the parity odd.
				state.mWords[i] ^= bit;
				return;
			}
		}
	}
}

} // namespace

void sfmt_seed(QXSfmtState* state, uint32_t seed) {
	uint32_t* words = state->mWords;
	words[0] = seed;
	for (uint32_t i = 1; i < QXSfmtState::WORD_COUNT; ++i) {
		words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
	}
	state->mIndex = QXSfmtState::WORD_COUNT;
	CertifyPeriod(*state);
}

void sfmt_refill(QXSfmtState* state) {
	// Word 0 needs the last two words of the old state, so they are loaded before the loop
	// overwrites them.
	Word128 r1 = Load(*state, N128 - 2);
	Word128 r2 = Load(*state, N128 - 1);
	for (uint32_t i = 0; i < N128; ++i) {
		// The order must stay ascending: up to i = 33 the second input is an old word (33 + 122 =
		// 155), while from i = 34 the index wraps to 0 and reads words this pass has already
		// produced.
		const Word128 produced = Recursion(Load(*state, i), Load(*state, (i + POS1) % N128), r1, r2);
		Store(*state, i, produced);
		r1 = r2;
		r2 = produced;
	}
}

uint32_t sfmt_next_u32(QXSfmtState* state) {
	if (state->mIndex >= QXSfmtState::WORD_COUNT) {
		sfmt_refill(state);
		// sfmt_refill leaves mIndex alone; without this reset the read below would run past
		// mWords.
		state->mIndex = 0;
	}
	return state->mWords[state->mIndex++];
}
