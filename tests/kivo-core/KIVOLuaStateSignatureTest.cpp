/*
 * Checks how a signature string is matched letter by letter against the stack values from a start
 * index upward, with numeric strings passing for numbers and missing values for nil.
 */
#include "LuaStateFixtures.h"

#include "kivo-core/KIVOLuaState.h"

#include <gtest/gtest.h>

TEST_F(BareLua, SignatureCheckStopsAtTheFirstMismatch) {
	KIVOLuaState state(L);
	state.PushPtrUserData(nullptr);
	EXPECT_FALSE(state.MatchSignature(1, "UN", false));
	EXPECT_TRUE(state.MatchSignature(1, "U*", false));
	EXPECT_TRUE(state.MatchSignature(1, "", false));
	EXPECT_TRUE(state.MatchSignature(1, "U..", false));
	state.Push("7");
	EXPECT_TRUE(state.MatchSignature(1, "UN", false)); // a numeric string is a number, as Lua reads it
	EXPECT_TRUE(state.MatchSignature(1, "US", false));
	EXPECT_TRUE(state.MatchSignature(-1, "S", false));
	state.Push(static_cast<void*>(nullptr));
	EXPECT_FALSE(state.MatchSignature(3, "U", false));
	EXPECT_TRUE(state.MatchSignature(3, "L", false));
	EXPECT_FALSE(state.MatchSignature(4, "U", false)); // missing counts as nil
	// These fill slots 4 and 5: surrounding spaces and hex digits still read as a number, trailing
	// text does not.
	state.Push(" 0x10 ");
	state.Push("7 apples");
	EXPECT_TRUE(state.MatchSignature(4, "N", false));
	EXPECT_FALSE(state.MatchSignature(5, "N", false));
}
