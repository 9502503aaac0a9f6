#include "kivo-util/KIVOJsonParser.h"

#include <gtest/gtest.h>
#include <jansson.h>
#include <lua.hpp>

#include <string>

namespace {

// A bare Lua state on the host allocator: its stack is an ordinary heap
// block, so a push past its end is caught by the address sanitizer.
class BareLuaState {
public:
	BareLuaState() : mState(luaL_newstate()) {}
	~BareLuaState() { lua_close(mState); }
	operator lua_State*() const { return mState; }

private:
	lua_State* mState;
};

int Depth(lua_State* L, int index) {
	int depth = 0;
	lua_pushvalue(L, index);
	while (lua_istable(L, -1)) {
		++depth;
		lua_rawgeti(L, -1, 1);
		lua_remove(L, -2);
	}
	lua_pop(L, 1);
	return depth;
}

// The compact text of the encoded value, which it releases.
std::string DumpAndRelease(json_t* value) {
	char* text = json_dumps(value, JSON_COMPACT);
	json_decref(value);
	std::string dumped = text ? text : "(none)";
	free(text);
	return dumped;
}

} // namespace

// Each level of a decoded or encoded document holds stack slots of the
// thread doing the work; a coroutine starts with a small stack.
TEST(JsonParser, DeepDocumentsGrowTheScriptStackAsTheyGo) {
	BareLuaState L;
	lua_State* thread = lua_newthread(L);
	const int depth = KIVOJsonParser::MAX_DEPTH;
	const std::string text = std::string(depth, '[') + std::string(depth, ']');
	json_error_t error;
	json_t* root = json_loads(text.c_str(), 0, &error);
	ASSERT_NE(root, nullptr) << error.text;
	KIVOLuaState state(thread);
	ASSERT_TRUE(KIVOJsonParser::PushJson(state, root));
	json_decref(root);
	EXPECT_EQ(Depth(thread, -1), depth);

	int status = -1;
	json_t* encoded = KIVOJsonParser::ConvertTable(thread, -1, status);
	EXPECT_EQ(status, 0);
	ASSERT_NE(encoded, nullptr);
	EXPECT_EQ(DumpAndRelease(encoded), std::string(depth - 1, '[') + "{}" + std::string(depth - 1, ']'));
}

TEST(JsonParser, ObjectsBeyondTheDepthLimitAreRefusedWithTheStackAsItWas) {
	BareLuaState L;
	const int depth = KIVOJsonParser::MAX_DEPTH + 1;
	// jansson reads no deeper than the limit: the value is built by hand
	json_t* root = json_object();
	json_t* inner = root;
	for (int i = 1; i < depth; ++i) {
		json_t* next = json_object();
		json_object_set_new(inner, "k", next);
		inner = next;
	}
	KIVOLuaState state(L);
	const int top = lua_gettop(L);
	EXPECT_FALSE(KIVOJsonParser::PushJson(state, root));
	EXPECT_EQ(lua_gettop(L), top);
	json_decref(root);
}

TEST(JsonParser, DeepTablesEncodeOnASmallStack) {
	BareLuaState L;
	lua_State* thread = lua_newthread(L);
	const int depth = KIVOJsonParser::MAX_DEPTH;
	lua_newtable(thread);
	for (int i = 1; i < depth; ++i) {
		lua_newtable(thread);
		lua_insert(thread, -2);
		lua_setfield(thread, -2, "k");
	}
	int status = -1;
	json_t* encoded = KIVOJsonParser::ConvertTable(thread, -1, status);
	EXPECT_EQ(status, 0);
	ASSERT_NE(encoded, nullptr);
	std::string expected = "{}";
	for (int i = 1; i < depth; ++i) expected = "{\"k\":" + expected + "}";
	EXPECT_EQ(DumpAndRelease(encoded), expected);
}
