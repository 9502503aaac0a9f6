/*
 * Registers particle presets through the C interface and looks at them from Lua. Each call puts a
 * new callback plugin under a preset name in a global table, which is made on first use. The tests
 * watch the Lua stack around the calls, because the host shares that stack and must find it as it
 * left it.
 */
#include "kivo-sim/particles/AKUParticles.h"
#include "kivo-sim/particles/KIVOParticleCallbackPlugin.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void NoInit(float*, float*) {}

// Trailing newlines go first, so "a\nb\n" gives "b"; text with no newline left is returned whole.
std::string LastLine(std::string text) {
	while (!text.empty() && text.back() == '\n') text.pop_back();
	const size_t start = text.rfind('\n');
	return start == std::string::npos ? text : text.substr(start + 1);
}

} // namespace

TEST(ParticlePreset, PresetsGoIntoOneGlobalTableAndLeaveTheStackAsItWas) {
	SimTestContext context;
	lua_State* L = context.State();
	// A marker below the calls: an equal stack height alone would not show that the value on top
	// was replaced.
	lua_pushinteger(L, 42);
	const int top = lua_gettop(L);

	AKUSetParticlePreset("presets", "smoke", NoInit, nullptr, 3);
	AKUSetParticlePreset("presets", "fire", nullptr, nullptr, 5);
	EXPECT_EQ(lua_gettop(L), top);
	EXPECT_EQ(LastLine(context.RunCaptured("first = presets.fire\n"
										   "print(presets.smoke:getSize(), presets.fire:getSize(),\n"
										   "  presets.smoke:getClassName())")),
		"3\t5\tKIVOParticleCallbackPlugin");

	// the same name again: one entry, the second plugin
	AKUSetParticlePreset("presets", "fire", nullptr, nullptr, 7);
	EXPECT_EQ(lua_gettop(L), top);
	// Replacing an entry does not touch the old plugin: first still refers to it and reads 5,
	// while the table now gives 7.
	EXPECT_EQ(LastLine(context.RunCaptured("local n = 0 for _ in pairs(presets) do n = n + 1 end\n"
										   "print(n, presets.fire:getSize(), first:getSize(), first == presets.fire,\n"
										   "  KIVOParticleCallbackPlugin.new():getSize())")),
		"2\t7\t5\tfalse\t0");
	EXPECT_EQ(lua_tointeger(L, -1), 42);
}

TEST(ParticlePreset, AGlobalThatIsNoTableIsLeftAloneAndTheHostGoesOn) {
	SimTestContext context;
	context.Run("taken = 'text'\n"
				"guarded = setmetatable({}, { __newindex = function() error('no new keys') end })\n");
	lua_State* L = context.State();
	const int top = lua_gettop(L);
	// One target is a string, the other a table whose __newindex raises; both failures must end up
	// in the log and not in the host.
	const std::string logged = CapturedOutput([] {
		AKUSetParticlePreset("taken", "smoke", nullptr, nullptr, 1);
		AKUSetParticlePreset("guarded", "smoke", nullptr, nullptr, 1);
	});
	EXPECT_NE(logged.find("'taken' is not a table"), std::string::npos) << logged;
	EXPECT_NE(logged.find("no new keys"), std::string::npos) << logged;
	EXPECT_EQ(lua_gettop(L), top);
	// rawget looks past the metatable, so nil shows that nothing was stored.
	EXPECT_EQ(LastLine(context.RunCaptured("print(taken, rawget(guarded, 'smoke'))")), "text\tnil");
}
