#include "LuaStateFixtures.h"

#include "kivo-core/KIVOLuaState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int ReturnsSeven(lua_State* L) {
	lua_pushinteger(L, 7);
	return 1;
}

int ReturnsItsArguments(lua_State* L) {
	return lua_gettop(L);
}

} // namespace

// A registered function is a C function with no upvalue, as a bare one is:
// its guard reads no closure on the live path. A function registered again
// (another class's table) is guarded alike. While the state closes at
// teardown, each gives nothing.
TEST_F(BareLua, RegisteredFunctionsRunWithoutUpvaluesUntilTheStateCloses) {
	const luaL_Reg functions[] = {{"seven", ReturnsSeven}, {"echo", ReturnsItsArguments}, {nullptr, nullptr}};
	KIVOLuaState state(L);
	for (const char* name : {"t", "u"}) {
		lua_newtable(L);
		state.RegisterFunctions(functions);
		lua_setglobal(L, name);
	}
	const auto run = [&](const char* chunk) {
		EXPECT_EQ(luaL_dostring(L, chunk), 0) << lua_tostring(L, -1);
		const std::string results = lua_tostring(L, -1);
		lua_settop(L, 0);
		return results;
	};
	const char* const live =
		"local f = {} for _, g in ipairs { t.seven, t.echo, u.seven, u.echo } do f[#f + 1] = debug.getinfo(g, 'u').nups end "
		"return table.concat(f, ' ') .. ' ' .. t.seven() .. ' ' .. table.concat({ u.echo(1, 'two') }, ' ')";
	EXPECT_EQ(run(live), "0 0 0 0 7 1 two");
	KIVOLuaState::SetEngineFunctionsLive(false);
	EXPECT_EQ(run("return select('#', t.seven()) .. ' ' .. select('#', u.echo(1, 2))"), "0 0");
	KIVOLuaState::SetEngineFunctionsLive(true);
	EXPECT_EQ(run(live), "0 0 0 0 7 1 two");
}
