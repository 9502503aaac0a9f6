/*
 * Computes SHA-256 over input that may come in pieces of any size. Update holds back an unfinished
 * 64-byte block and passes whole blocks to the compression routine the constructor picked, which
 * folds them into the running state. Both routines take and leave that state as eight words in the
 * same order, so the pick changes speed, not the result. HexDigest feeds its padding through
 * Update and so alters the state: it has to come last, once.
 */
#include "platform/modules/PlatformSha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define PLATFORM_SHA256_EXTENSIONS 1
#endif

namespace {

const uint32_t kRoundConstants[64] = {
	0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
	0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
	0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
	0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
	0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
	0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
	0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
	0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

const uint32_t kInitialState[8] = {
	0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// `count` has to lie within 1 to 31: at 0 the left shift would be by 32, which is undefined.
uint32_t RotateRight(uint32_t value, int count) {
	return (value >> count) | (value << (32 - count));
}

// A `count` of 0 leaves the state as it was, which Update relies on when less than a block
// remains.
void CompressPortable(uint32_t* state, const uint8_t* blocks, size_t count) {
	for (; count > 0; --count, blocks += 64) {
		uint32_t words[64];
		for (int index = 0; index < 16; ++index) {
			const uint8_t* word = blocks + 4 * index;
			// Put together bytewise, so neither alignment nor the host's byte order matters: 61 62
			// 63 80 gives 0x61626380.
			words[index] = static_cast<uint32_t>(word[0]) << 24 | static_cast<uint32_t>(word[1]) << 16 |
				static_cast<uint32_t>(word[2]) << 8 | word[3];
		}
		for (int index = 16; index < 64; ++index) {
			const uint32_t far = words[index - 15], near = words[index - 2];
			const uint32_t sigma0 = RotateRight(far, 7) ^ RotateRight(far, 18) ^ (far >> 3);
			const uint32_t sigma1 = RotateRight(near, 17) ^ RotateRight(near, 19) ^ (near >> 10);
			words[index] = words[index - 16] + sigma0 + words[index - 7] + sigma1;
		}
		uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
		uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
		for (int index = 0; index < 64; ++index) {
			const uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
			const uint32_t choice = (e & f) ^ (~e & g);
			const uint32_t first = h + sum1 + choice + kRoundConstants[index] + words[index];
			const uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
			const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
			// Shifted from h down, so each variable takes its neighbour's old value; e needs the
			// old d before c replaces it.
			h = g;
			g = f;
			f = e;
			e = d + first;
			d = c;
			c = b;
			b = a;
			a = first + sum0 + majority;
		}
		state[0] += a;
		state[1] += b;
		state[2] += c;
		state[3] += d;
		state[4] += e;
		state[5] += f;
		state[6] += g;
		state[7] += h;
	}
}

#ifdef PLATFORM_SHA256_EXTENSIONS

// The extensions' rounds keep the state as ABEF and CDGH, four rounds per
// step, and extend the message four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithExtensions(uint32_t* state, const uint8_t* blocks,
	size_t count) {
	const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
	__m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
	__m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
	// The names read from the highest lane to the lowest: loading a, b, c, d puts a lowest, hence
	// dcba.
	const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
	const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
	__m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
	__m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
	for (; count > 0; --count, blocks += 64) {
		const __m128i abefBefore = abef, cdghBefore = cdgh;
		// words 4k to 4k+3 in messages[k % 4]
		__m128i messages[4];
		for (int index = 0; index < 4; ++index) {
			messages[index] =
				_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * index)), byteSwap);
		}
		for (int step = 0; step < 16; ++step) {
			__m128i words = _mm_add_epi32(messages[step & 3],
				_mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * step)));
			// Each instruction does two rounds and returns the new ABEF, while the old ABEF serves
			// as the new CDGH. The variables thus swap roles here, and the second call swaps them
			// back.
			cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
			// The rounds read only the two low lanes, so the upper two words are moved down.
			words = _mm_shuffle_epi32(words, 0x0E);
			abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
			// Steps 0 to 11 make words 16 to 63; the last four steps only use them up.
			if (step < 12) {
				// words 4(step+4) on: from those 16, 15, 7 and 2 before them
				const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(messages[step & 3], messages[(step + 1) & 3]),
					_mm_alignr_epi8(messages[(step + 3) & 3], messages[(step + 2) & 3], 4));
				messages[step & 3] = _mm_sha256msg2_epu32(partial, messages[(step + 3) & 3]);
			}
		}
		abef = _mm_add_epi32(abef, abefBefore);
		cdgh = _mm_add_epi32(cdgh, cdghBefore);
	}
	// Back to the order the state is stored in, a to d and then e to h.
	const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
	const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
	_mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
	_mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Asks for each instruction set CompressWithExtensions is compiled for, as running it without one
// would be an illegal instruction.
bool HasExtensions() {
	unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
	if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_SSSE3) || !(ecx & bit_SSE4_1)) return false;
	return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_SHA);
}

#endif

} // namespace

PlatformSha256::PlatformSha256(Rounds rounds) : mCompress(CompressPortable) {
#ifdef PLATFORM_SHA256_EXTENSIONS
	static const bool extensions = HasExtensions();
	if (rounds == Rounds::FASTEST && extensions) mCompress = CompressWithExtensions;
#else
	(void)rounds;
#endif
	memcpy(mState, kInitialState, sizeof(mState));
}

void PlatformSha256::Update(const void* bytes, size_t length) {
	// An empty vector may hand over a null pointer with length 0, which must not reach memcpy.
	if (length == 0) return;
	const uint8_t* from = static_cast<const uint8_t*>(bytes);
	mLength += length;
	// With 40 bytes held and 100 coming, 24 complete the held block, 64 are compressed straight
	// from the input and 12 are kept.
	if (mBlockLength > 0) {
		const size_t taken = length < sizeof(mBlock) - mBlockLength ? length : sizeof(mBlock) - mBlockLength;
		memcpy(mBlock + mBlockLength, from, taken);
		mBlockLength += taken;
		from += taken;
		length -= taken;
		// Going on would set the held length to 0 and lose these bytes.
		if (mBlockLength < sizeof(mBlock)) return;
		mCompress(mState, mBlock, 1);
		mBlockLength = 0;
	}
	mCompress(mState, from, length / 64);
	mBlockLength = length % 64;
	if (mBlockLength > 0) memcpy(mBlock, from + length - mBlockLength, mBlockLength);
}

std::string PlatformSha256::HexDigest() {
	// Taken before the padding goes through Update, which counts it too.
	const uint64_t bits = mLength * 8;
	// Room for the longest case: with 56 bytes held, the length no longer fits that block, so 64
	// bytes of padding and 8 of length follow.
	uint8_t tail[72] = {0x80};
	// the padding ends the last block with the length in bits, big-endian
	const size_t padding = (mBlockLength < 56 ? 56 : 120) - mBlockLength;
	for (int index = 0; index < 8; ++index) tail[padding + index] = static_cast<uint8_t>(bits >> (56 - 8 * index));
	Update(tail, padding + 8);
	static const char kHex[] = "0123456789abcdef";
	std::string digest;
	for (const uint32_t word : mState) {
		for (int shift = 28; shift >= 0; shift -= 4) digest += kHex[(word >> shift) & 15];
	}
	return digest;
}
