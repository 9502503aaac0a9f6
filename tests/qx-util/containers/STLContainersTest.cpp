/*
 * Checks the helpers added to the map and set: a lookup of an absent key returns a zero value
 * without creating an entry, and affirm reports whether the element was new.
 */
#include "qx-util/containers/STLContainers.h"

#include <gtest/gtest.h>

TEST(STLContainers, MapLooksUpWithoutInserting) {
	STLMap<int, const char*> names;
	names[1] = "one";
	EXPECT_TRUE(names.contains(1));
	EXPECT_FALSE(names.contains(2));
	EXPECT_STREQ(names.value_for_key(1), "one");
	EXPECT_EQ(names.value_for_key(2), nullptr);
	EXPECT_EQ(names.size(), 1u);

	STLMap<int, int> counts;
	EXPECT_EQ(counts.value_for_key(7), 0);
	EXPECT_TRUE(counts.empty());
}

TEST(STLContainers, SetAffirmTellsWhetherItInserted) {
	STLSet<int> seen;
	EXPECT_TRUE(seen.affirm(3));
	EXPECT_FALSE(seen.affirm(3));
	EXPECT_TRUE(seen.contains(3));
	EXPECT_FALSE(seen.contains(4));
	EXPECT_EQ(seen.size(), 1u);
}
