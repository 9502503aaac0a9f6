#include "KIVOTestContext.h"

#include "kivo-core/KIVOLuaInterrupt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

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
		{"local co = coroutine.create(function(...) return select('#', coroutine.yield(...)) end)\n"
		 "print(coroutine.resume(co, 1, nil, 3))\nprint(coroutine.resume(co, nil, nil))\nprint(coroutine.resume(co))",
			"true\t1\tnil\t3\ntrue\t2\nfalse\tcannot resume dead coroutine\n"},
		// more values than a C function may have on its stack
		{"local t = {}\nfor i = 1, 7990 do t[i] = i end\n"
		 "local function more(n, ...) if n == 0 then return coroutine.yield(...) end return more(n - 1, n, ...) end\n"
		 "local co = coroutine.create(function() return select('#', more(20, unpack(t))) end)\n"
		 "print(pcall(coroutine.resume, co))\nprint(pcall(coroutine.resume, co, 1, 2))\n"
		 "print(select('#', coroutine.resume(coroutine.create(function() return unpack(t, 1, 7000) end))))",
			"false\ttoo many results to resume\nfalse\ttoo many arguments to resume\n7001\n"},
		{"print(coroutine.resume(coroutine.create(function() return coroutine.resume(coroutine.running()) end)))",
			"true\tfalse\tcannot resume running coroutine\n"},
		{"local outer\nouter = coroutine.create(function()\n"
		 " return coroutine.resume(coroutine.create(function() return coroutine.resume(outer) end))\nend)\n"
		 "print(coroutine.resume(outer))",
			"true\ttrue\tfalse\tcannot resume normal coroutine\n"},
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

// Following the running thread costs no nesting: coroutines nest as deep
// through the replaced resume and wrap as through Lua's own, and a recursive
// generator walks a long chain.
TEST(LuaInterrupt, CoroutinesNestAsDeepAsLuasOwn) {
	const struct {
		const char* name;
		const char* script;
	} cases[] = {
		{"resume", "local deepest = 0\n"
				   "local function deeper(depth)\n"
				   "  deepest = depth\n"
				   "  coroutine.resume(coroutine.create(deeper), depth + 1)\n"
				   "end\n"
				   "deeper(0)\n"
				   "print(deepest)"},
		{"wrap", "local deepest = 0\n"
				 "local function deeper(depth)\n"
				 "  deepest = depth\n"
				 "  coroutine.wrap(deeper)(depth + 1)\n"
				 "end\n"
				 "pcall(deeper, 0)\n"
				 "print(deepest)"},
		// each item of an 80-deep chain yielded up through every level
		{"generator", "local chain = nil\n"
					  "for i = 80, 1, -1 do chain = {value = i, next = chain} end\n"
					  "local function walk(node)\n"
					  "  return coroutine.wrap(function()\n"
					  "    if not node then return end\n"
					  "    coroutine.yield(node.value)\n"
					  "    for value in walk(node.next) do coroutine.yield(value) end\n"
					  "  end)\n"
					  "end\n"
					  "local count = 0\n"
					  "for value in walk(chain) do count = count + 1 end\n"
					  "print(count)"},
	};
	for (const auto& test : cases) {
		// Lua's own, in a state of its own
		lua_State* plain = luaL_newstate();
		luaL_openlibs(plain);
		const std::string plainPrinted = CapturedOutput([&] {
			if (luaL_loadstring(plain, test.script) == 0) lua_pcall(plain, 0, 0, 0);
		});
		lua_close(plain);
		KIVOTestContext context;
		EXPECT_EQ(context.RunCaptured(test.script), plainPrinted) << test.name;
	}
}
