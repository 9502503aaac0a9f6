/*
 * Recurses in Lua to a chosen depth, takes a formatted stack trace from a native function at the
 * bottom, and checks the trace's line count, both ends and the cut marker.
 */
#include "KIVOTestContext.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> TraceLines(const std::string& trace) {
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < trace.size()) {
		size_t end = trace.find('\n', start);
		if (end == std::string::npos) end = trace.size();
		lines.push_back(trace.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

} // namespace

TEST(LuaState, StackTraceKeepsTheFirstTwelveAndTheLastTenLevels) {
	KIVOTestContext context;
	// Static, because a lambda that captures does not convert to the plain function pointer
	// lua_register takes.
	static std::string trace;
	lua_register(context.State(), "trace", [](lua_State* L) -> int {
		trace = KIVOLuaState(L).FormatStackTrace(0);
		return 0;
	});
	// level 0 is the native function, then the recursion, then the main chunk
	const char* script =
		"local function f(n)\n"
		"  if n == 0 then trace() return 0 end\n"
		"  local r = f(n - 1)\n"
		"  return r\n"
		"end\n"
		"f(...)\n";
	struct Case {
		int levels;
		size_t lines;
		bool cut;
	};
	// 30 levels print 12 lines, the marker and 10 lines, 23 in all. At 23 levels the marker would
	// stand for a single line, so nothing is cut; 24 is the first depth that is.
	for (const Case& c : {Case{30, 23, true}, Case{23, 23, false}, Case{24, 23, true}, Case{5, 5, false}}) {
		SCOPED_TRACE(c.levels);
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		luaL_loadbuffer(state, script, strlen(script), "=t");
		// f(n) makes n + 1 calls, and trace and the main chunk add two: 30 levels need n = 27.
		state.Push(static_cast<double>(c.levels - 3));
		ASSERT_EQ(state.ProtectedCall(1, 0), 0);

		const std::vector<std::string> lines = TraceLines(trace);
		ASSERT_EQ(lines.front(), "stack traceback:");
		ASSERT_EQ(lines.size(), c.lines + 1);
		EXPECT_EQ(lines[1], "\t[C] in function 'trace'");
		EXPECT_EQ(lines[2], "\tt:2 in function 'f'");
		EXPECT_EQ(lines[3], "\tt:3 in function 'f'");
		EXPECT_EQ(lines.back(), "\tt:6 in main chunk");
		EXPECT_EQ(lines.size() > 13 && lines[13] == "\t...", c.cut);
		EXPECT_EQ(trace.back(), '\n');
	}
}
