#include "KIVOTestContext.h"

#include "kivo-core/KIVOLuaInterrupt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.h>

#include <string>

namespace {

// what a signal handler does, called from the script at the moment it chooses
int InterruptNow(lua_State*) {
	KIVOLuaInterrupt::Interrupt();
	return 0;
}

} // namespace

// Lua's coroutine.resume and coroutine.wrap, which the interrupt follows,
// give the results and errors Lua's own give, call sites included.
TEST(LuaInterrupt, LuaCoroutinesResumeAsLuaResumesThem) {
	KIVOTestContext context;
	const struct {
		const char* script;
		const char* printed;
	} cases[] = {
		{"print(coroutine.resume(coroutine.create(function(a, b) return a + b, nil end), 1, 2))", "true\t3\tnil\n"},
		{"local f = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
		 "print(f(1), f(5))",
			"2\t10\n"},
		// the wrapper's caller is named before the coroutine's own place
		{"local f = coroutine.wrap(function() error('inner') end)\nprint(pcall(function()\n f()\nend))",
			"false\ttest:3: test:1: inner\n"},
		{"local f = coroutine.wrap(function() error({}, 0) end)\nprint(pcall(function() f() end))", "false\ttable: 0x?\n"},
		{"local f = coroutine.wrap(function() end)\nf()\nprint(pcall(function() f() end))",
			"false\ttest:3: cannot resume dead coroutine\n"},
		{"print(coroutine.resume(coroutine.create(function() error('x', 0) end)))", "false\tx\n"},
		{"print(pcall(function() coroutine.resume(1) end))",
			"false\ttest:1: bad argument #1 to 'resume' (coroutine expected)\n"},
		{"print(pcall(function() coroutine.wrap(print) end))",
			"false\ttest:1: bad argument #1 to 'wrap' (Lua function expected)\n"},
	};
	for (const auto& test : cases) {
		EXPECT_EQ(MaskAddresses(context.RunCaptured(test.script)), test.printed) << test.script;
	}
}

// The interrupt reaches the innermost coroutine running, however it was resumed.
TEST(LuaInterrupt, AnInterruptStopsTheLuaCoroutineThatRuns) {
	KIVOTestContext context;
	lua_register(context.State(), "interruptNow", InterruptNow);
	for (const char* resume : {"coroutine.resume(coroutine.create(", "pcall(coroutine.wrap("}) {
		const std::string printed = context.RunCaptured(std::string("print(") + resume +
			"function()\n"
			"interruptNow()\n"
			"for i = 1, 1000 do end\n"
			"print('not stopped')\n"
			"end)))");
		EXPECT_THAT(printed, testing::MatchesRegex("false\t.*interrupted!\n")) << resume;
	}
}
