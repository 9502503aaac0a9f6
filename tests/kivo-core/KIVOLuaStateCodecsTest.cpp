/*
 * Runs the string codecs on known input and checks that the converted bytes land above the input,
 * then sends 5000 equal characters through deflate and inflate.
 */
#include "LuaStateFixtures.h"

#include "kivo-core/KIVOLuaState.h"

#include <gtest/gtest.h>

#include <string>

TEST_F(BareLua, StringCodecsPushTheConvertedBytes) {
	KIVOLuaState state(L);
	struct Case {
		bool (KIVOLuaState::*codec)(int) const;
		std::string input;
		std::string output;
	};
	const Case cases[] = {
		{&KIVOLuaState::EncodeBase64, "abc", "YWJj"},
		{&KIVOLuaState::DecodeBase64, "YWJj", "abc"},
		{&KIVOLuaState::EncodeHex, "abc", "616263"},
		{&KIVOLuaState::DecodeHex, "616263", "abc"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.input);
		state.Push(c.input.data(), c.input.size());
		// The codec is reached through a member pointer, and its result goes on top of the input,
		// hence two values.
		ASSERT_TRUE((state.*c.codec)(-1));
		EXPECT_EQ(state.TopIndex(), 2);
		size_t length = 0;
		const char* bytes = lua_tolstring(L, -1, &length);
		EXPECT_EQ(std::string(bytes, length), c.output);
		lua_settop(L, 0);

		state.Push("");
		EXPECT_FALSE((state.*c.codec)(-1));
		state.Push(12.0);
		EXPECT_FALSE((state.*c.codec)(-1));
		// Refused input, an empty string or a number, pushes nothing: the two values are the
		// inputs.
		EXPECT_EQ(state.TopIndex(), 2);
		lua_settop(L, 0);
	}

	const std::string text(5000, 'x');
	state.Push(text.data(), text.size());
	ASSERT_TRUE(state.DeflateString(-1, 9, -15));
	EXPECT_LT(lua_objlen(L, -1), 100u);
	ASSERT_TRUE(state.InflateString(-1, -15));
	size_t length = 0;
	const char* bytes = lua_tolstring(L, -1, &length);
	EXPECT_EQ(std::string(bytes, length), text);
}
