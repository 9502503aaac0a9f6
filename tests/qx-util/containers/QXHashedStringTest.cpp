/*
 * Checks the text hash and the handles that intern text by it. The first tests pin hash values, so
 * a change to the seed or the mixing steps shows up at once; the later ones build handles and
 * compare their entries. Equal text must lead to one shared entry, while two texts that only share
 * a hash must stay apart.
 */
#include "qx-util/containers/QXHashedString.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(HashedString, HashMatchesKnownValues) {
	EXPECT_EQ(QXHashedString::Hash("abc", 3), 0x02062503u);
	EXPECT_EQ(QXHashedString::Hash(nullptr, 5), 0u);
	EXPECT_EQ(QXHashedString::Hash("abc", 0), 0u);
	EXPECT_EQ(QXHashedString::HashWithSeed("abc", 3, 0x811C9DC5u), 0x02062503u);
}

TEST(HashedString, HighBytesEnterSignExtended) {
	// The same loop with the byte taken unsigned, as plain FNV-1a would.
	const unsigned char bytes[] = { 'c', 0xE9, 'f' };
	uint32_t unsignedHash = 0x811C9DC5u;
	for (unsigned char byte : bytes) {
		// A signed byte would enter this xor as 0xFFFFFFE9 for 0xE9, flipping the upper 24 bits
		// too, while here it enters as 0x000000E9. Only bytes from 0x80 up make the two loops
		// differ, so pure ASCII input could not tell them apart.
		unsignedHash ^= byte;
		unsignedHash *= 16777619u;
	}
	unsignedHash += unsignedHash << 13;
	unsignedHash ^= unsignedHash >> 7;
	unsignedHash += unsignedHash << 3;
	unsignedHash ^= unsignedHash >> 17;
	unsignedHash += unsignedHash << 5;
	EXPECT_NE(QXHashedString::Hash(bytes, 3), unsignedHash);
}

TEST(HashedString, SameTextSharesOneEntry) {
	const QXHashedString first("walk");
	const QXHashedString second("walk");
	const QXHashedString copy(first);
	EXPECT_EQ(first.GetEntry(), second.GetEntry());
	EXPECT_EQ(copy, first);
	EXPECT_STREQ(first.GetText(), "walk");
	EXPECT_EQ(first.GetHash(), QXHashedString::Hash("walk", 4));
	EXPECT_NE(QXHashedString("run"), first);
}

TEST(HashedString, NullAndEmptyShareTheEmptyEntry) {
	const QXHashedString fromNull(nullptr);
	const QXHashedString fromEmpty("");
	EXPECT_EQ(fromNull, fromEmpty);
	EXPECT_STREQ(fromNull.GetText(), "");
	EXPECT_EQ(fromNull.GetHash(), 0u);
}

TEST(HashedString, CollidingTextsKeepTheirOwnText) {
	// Two texts with one hash (found by search): each handle must read its own text.
	const char* first = "key583084";
	const char* second = "key1092000";
	ASSERT_EQ(QXHashedString::Hash(first, strlen(first)), QXHashedString::Hash(second, strlen(second)));

	const QXHashedString a(first);
	const QXHashedString b(second);
	EXPECT_NE(a, b);
	EXPECT_STREQ(a.GetText(), first);
	EXPECT_STREQ(b.GetText(), second);
	EXPECT_EQ(a.GetHash(), b.GetHash());
	EXPECT_EQ(QXHashedString(second), b);
	EXPECT_EQ(QXHashedString(first), a);
}
