#include "qx-util/maths/QXSfmt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Sfmt, SeedOf1234GivesThePublishedOutputs) {
	QXSfmtState state;
	sfmt_seed(&state, 1234);
	EXPECT_EQ(sfmt_next_u32(&state), 3440181298u);
	EXPECT_EQ(sfmt_next_u32(&state), 1564997079u);
	EXPECT_EQ(sfmt_next_u32(&state), 1510669302u);
	EXPECT_EQ(sfmt_next_u32(&state), 2930277156u);
}

TEST(Sfmt, StateKeepsItsFixedLayout) {
	EXPECT_EQ(sizeof(QXSfmtState), 2500u);
}

TEST(Sfmt, FirstReadAfterSeedingRegeneratesTheState) {
	QXSfmtState state;
	sfmt_seed(&state, 42);
	EXPECT_EQ(state.mIndex, 624u);
	QXSfmtState refilled = state;
	sfmt_refill(&refilled);

	EXPECT_EQ(sfmt_next_u32(&state), refilled.mWords[0]);
	EXPECT_EQ(state.mIndex, 1u);
	EXPECT_EQ(memcmp(state.mWords, refilled.mWords, sizeof state.mWords), 0);
}

TEST(Sfmt, SameSeedRepeatsTheSequenceAcrossRefills) {
	QXSfmtState first;
	QXSfmtState second;
	sfmt_seed(&first, 7);
	sfmt_seed(&second, 7);
	std::vector<uint32_t> firstOutputs;
	for (int i = 0; i < 2000; ++i) firstOutputs.push_back(sfmt_next_u32(&first));
	for (int i = 0; i < 2000; ++i) ASSERT_EQ(sfmt_next_u32(&second), firstOutputs[i]) << "output " << i;

	// Outputs 624 and on come from the second refill, not a repeat of the first.
	EXPECT_NE(firstOutputs[624], firstOutputs[0]);
	QXSfmtState other;
	sfmt_seed(&other, 8);
	EXPECT_NE(sfmt_next_u32(&other), firstOutputs[0]);
}

TEST(Sfmt, SeedingCertifiesThePeriodByFlippingBitZero) {
	// After seeding, the parity of the first 128 bits under the parity vector
	// must be odd; seeds whose raw state is even get bit 0 of word 0 flipped.
	const uint32_t parity[4] = { 0x00000001u, 0x00000000u, 0x00000000u, 0x13C9E684u };
	int flipped = 0;
	int kept = 0;
	for (uint32_t seed = 0; seed < 64; ++seed) {
		QXSfmtState state;
		sfmt_seed(&state, seed);
		uint32_t inner = 0;
		for (int i = 0; i < 4; ++i) inner ^= state.mWords[i] & parity[i];
		EXPECT_EQ(__builtin_popcount(inner) % 2, 1) << "seed " << seed;

		if (state.mWords[0] == seed) {
			++kept;
		} else {
			EXPECT_EQ(state.mWords[0], seed ^ 1u) << "seed " << seed;
			++flipped;
		}
	}
	EXPECT_GT(flipped, 0);
	EXPECT_GT(kept, 0);
}
