#include "qx-util/codecs/QXHashWriterWhirlpool.h"

#include "qx-util/codecs/QXBigEndian.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <array>
#include <cstring>

// The state of the published reference form: a 256-bit big-endian count of
// the bits hashed, the block being filled, and the eight words of the hash.
struct QXHashWriterWhirlpool::State {
	uint8_t bitLength[32];
	uint8_t buffer[64];
	uint32_t bufferBits;
	uint32_t bufferPos;
	uint64_t hash[8];
};

static_assert(sizeof(QXHashWriterWhirlpool::State) == 168, "the reference state is 168 bytes");

namespace {

constexpr int ROUNDS = 10;

// The tables are built from the cipher's definition rather than written out:
// the S-box from its three 4-bit mini-boxes, the diffusion layer from the
// circulant matrix cir(1, 1, 4, 1, 8, 5, 2, 9) over GF(2^8) mod x^8+x^4+x^3+x^2+1.
struct WhirlpoolTables {
	// mix[j][x]: the row contribution of byte x standing in column j
	uint64_t mix[8][256];
	uint64_t roundConstants[ROUNDS + 1];

	WhirlpoolTables() {
		static const uint8_t E[16] = { 0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3, 0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0 };
		static const uint8_t R[16] = { 0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF, 0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0 };
		static const uint8_t CIRCULANT[8] = { 1, 1, 4, 1, 8, 5, 2, 9 };

		uint8_t inverseE[16];
		for (uint8_t i = 0; i < 16; ++i) inverseE[E[i]] = i;

		uint8_t sbox[256];
		for (int u = 0; u < 256; ++u) {
			const uint8_t a = E[u >> 4];
			const uint8_t b = inverseE[u & 15];
			const uint8_t r = R[a ^ b];
			sbox[u] = static_cast<uint8_t>((E[a ^ r] << 4) | inverseE[b ^ r]);
		}

		for (int x = 0; x < 256; ++x) {
			uint64_t row = 0;
			for (int k = 0; k < 8; ++k) {
				row = (row << 8) | Multiply(sbox[x], CIRCULANT[k]);
			}
			for (int j = 0; j < 8; ++j) {
				// column j shifts the circulant right by j bytes
				mix[j][x] = j ? ((row >> (8 * j)) | (row << (64 - 8 * j))) : row;
			}
		}

		roundConstants[0] = 0;
		for (int r = 1; r <= ROUNDS; ++r) {
			uint64_t constant = 0;
			for (int j = 0; j < 8; ++j) constant = (constant << 8) | sbox[8 * (r - 1) + j];
			roundConstants[r] = constant;
		}
	}

	static uint8_t Multiply(uint8_t a, uint8_t b) {
		uint32_t product = 0;
		uint32_t shifted = a;
		for (; b; b >>= 1) {
			if (b & 1) product ^= shifted;
			shifted <<= 1;
			if (shifted & 0x100) shifted ^= 0x11D;
		}
		return static_cast<uint8_t>(product);
	}

	// Substitution, the cyclic column shift and the diffusion for row i in one
	// pass: row i takes column j's byte from row i - j.
	template <int I>
	uint64_t Row(const uint64_t in[8]) const {
		return mix[0][in[I] >> 56] ^
			mix[1][static_cast<uint8_t>(in[(I + 7) & 7] >> 48)] ^
			mix[2][static_cast<uint8_t>(in[(I + 6) & 7] >> 40)] ^
			mix[3][static_cast<uint8_t>(in[(I + 5) & 7] >> 32)] ^
			mix[4][static_cast<uint8_t>(in[(I + 4) & 7] >> 24)] ^
			mix[5][static_cast<uint8_t>(in[(I + 3) & 7] >> 16)] ^
			mix[6][static_cast<uint8_t>(in[(I + 2) & 7] >> 8)] ^
			mix[7][static_cast<uint8_t>(in[(I + 1) & 7])];
	}

	// One round of the key schedule and of the cipher, written out so both
	// stay in registers and interleave.
	void Round(uint64_t key[8], uint64_t cipher[8], uint64_t constant) const {
		const uint64_t k0 = Row<0>(key) ^ constant;
		const uint64_t k1 = Row<1>(key);
		const uint64_t k2 = Row<2>(key);
		const uint64_t k3 = Row<3>(key);
		const uint64_t k4 = Row<4>(key);
		const uint64_t k5 = Row<5>(key);
		const uint64_t k6 = Row<6>(key);
		const uint64_t k7 = Row<7>(key);
		const uint64_t c0 = Row<0>(cipher) ^ k0;
		const uint64_t c1 = Row<1>(cipher) ^ k1;
		const uint64_t c2 = Row<2>(cipher) ^ k2;
		const uint64_t c3 = Row<3>(cipher) ^ k3;
		const uint64_t c4 = Row<4>(cipher) ^ k4;
		const uint64_t c5 = Row<5>(cipher) ^ k5;
		const uint64_t c6 = Row<6>(cipher) ^ k6;
		const uint64_t c7 = Row<7>(cipher) ^ k7;
		key[0] = k0; key[1] = k1; key[2] = k2; key[3] = k3;
		key[4] = k4; key[5] = k5; key[6] = k6; key[7] = k7;
		cipher[0] = c0; cipher[1] = c1; cipher[2] = c2; cipher[3] = c3;
		cipher[4] = c4; cipher[5] = c5; cipher[6] = c6; cipher[7] = c7;
	}
};

const WhirlpoolTables& WhirlpoolTablesOnce() {
	static const WhirlpoolTables tables;
	return tables;
}

void Transform(QXHashWriterWhirlpool::State& state) {
	const WhirlpoolTables& tables = WhirlpoolTablesOnce();
	uint64_t block[8];
	uint64_t key[8];
	uint64_t cipher[8];

	for (int i = 0; i < 8; ++i) {
		block[i] = QXBigEndian::Load64(state.buffer + 8 * i);
		key[i] = state.hash[i];
		cipher[i] = block[i] ^ key[i];
	}
	for (int r = 1; r <= ROUNDS; ++r) tables.Round(key, cipher, tables.roundConstants[r]);
	// Miyaguchi-Preneel
	for (int i = 0; i < 8; ++i) state.hash[i] ^= cipher[i] ^ block[i];
}

void AddToBitLength(QXHashWriterWhirlpool::State& state, uint64_t bits) {
	for (int i = 31; i >= 0 && bits; --i) {
		const uint64_t sum = state.bitLength[i] + (bits & 0xFF);
		state.bitLength[i] = static_cast<uint8_t>(sum);
		bits = (bits >> 8) + (sum >> 8);
	}
}

} // namespace

QXHashWriterWhirlpool::QXHashWriterWhirlpool() :
	mState(static_cast<State*>(qx_calloc(1, sizeof(State)))) {
	memset(mDigest, 0, sizeof(mDigest));
	ResetDigest();
}

QXHashWriterWhirlpool::~QXHashWriterWhirlpool() {
	CloseBeforeDestruction();
	qx_free(mState);
}

void QXHashWriterWhirlpool::ResetDigest() {
	memset(mDigest, 0, sizeof(mDigest));
	memset(mState, 0, sizeof(State));
}

uint32_t QXHashWriterWhirlpool::DigestBlockSize() {
	return BLOCK_SIZE;
}

const uint8_t* QXHashWriterWhirlpool::GetHash() {
	return mDigest;
}

uint32_t QXHashWriterWhirlpool::DigestSize() {
	return DIGEST_SIZE;
}

void QXHashWriterWhirlpool::UpdateDigest(const void* bytes, uint32_t size) {
	// counted in 64 bits, so one update may carry the full 4 GiB a count allows
	AddToBitLength(*mState, static_cast<uint64_t>(size) * 8);

	const uint8_t* data = static_cast<const uint8_t*>(bytes);
	while (size) {
		const uint32_t count = std::min<uint32_t>(BLOCK_SIZE - mState->bufferPos, size);
		memcpy(mState->buffer + mState->bufferPos, data, count);
		mState->bufferPos += count;
		data += count;
		size -= count;
		if (mState->bufferPos == BLOCK_SIZE) {
			Transform(*mState);
			mState->bufferPos = 0;
		}
	}
	mState->bufferBits = mState->bufferPos * 8;
}

void QXHashWriterWhirlpool::CompleteDigest() {
	State& state = *mState;
	// a 1 bit, zeros up to the last 32 bytes of a block, then the bit count
	state.buffer[state.bufferPos++] = 0x80;
	if (state.bufferPos > 32) {
		memset(state.buffer + state.bufferPos, 0, BLOCK_SIZE - state.bufferPos);
		Transform(state);
		state.bufferPos = 0;
	}
	memset(state.buffer + state.bufferPos, 0, 32 - state.bufferPos);
	memcpy(state.buffer + 32, state.bitLength, 32);
	Transform(state);
	state.bufferPos = 0;
	state.bufferBits = 0;

	for (int i = 0; i < 8; ++i) QXBigEndian::Store64(state.hash[i], mDigest + 8 * i);
}
