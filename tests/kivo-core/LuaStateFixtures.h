#ifndef LUA_STATE_FIXTURES_H
#define LUA_STATE_FIXTURES_H

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

// A bare Lua state, for the operations that need no context.
class BareLua : public ::testing::Test {
protected:
	void SetUp() override {
		L = luaL_newstate();
		luaL_openlibs(L);
	}
	void TearDown() override { lua_close(L); }

	// Pushes the value of a Lua expression.
	void PushExpression(const std::string& expression) {
		const std::string chunk = "return " + expression;
		ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0);
		ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
	}

	lua_State* L = nullptr;
};

#endif
