/*
 * Checks what the runtime reports about bound objects: a histogram per class, a leak report
 * grouped by creation trace, and the reference paths that lead to an object. The fixture switches
 * on the books these reports read, scripts then build objects in known shapes, and the printed
 * text is captured and compared whole or in parts. Addresses differ from run to run, so they are
 * masked before such text is compared.
 */
#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOModuleSetup.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A context with the test factory class and the runtime keeping the books
// the reports read.
class RuntimeReports : public testing::Test {
protected:
	void SetUp() override {
		// mContext is a member, so it is built before SetUp runs and Runtime() already has a
		// context here.
		KIVOModuleSetup().Register<TestFactory>().Register<TestEngineMade>().Run();
		Runtime()->TrackLiveObjects(true);
		Runtime()->TrackCreationTraces(true);
	}

	static KIVOLuaRuntime* Runtime() { return KIVOLuaRuntime::Get(); }

	// an object of a second class, bound the way engine code hands one to Lua
	void KeepEngineMade(const char* global) {
		KIVOLuaState& state = mContext.State();
		// No native reference is taken, so the global is what keeps the object alive.
		state.Push(new TestEngineMade());
		lua_setglobal(state, global);
	}

	template <typename Report>
	static std::string Captured(Report report) {
		return CapturedOutput([&] {
			report();
			// Flushed inside the capture; text still buffered in qx_stdout would otherwise miss
			// it.
			qx_fflush(qx_stdout);
		});
	}

	KIVOTestContext mContext;
};

} // namespace

TEST_F(RuntimeReports, HistogramCountsLiveObjectsPerClassInNameOrder) {
	mContext.Run("first = TestFactory.new () second = TestFactory.new ()");
	KeepEngineMade("third");
	// third was made last but its class sorts first, as E comes before F. The shares are of the
	// tracked objects: 1 / 3 gives 33.33 and 2 / 3 gives 66.67.
	EXPECT_EQ(Captured([] { Runtime()->PrintObjectHistogram(qx_stdout); }),
		"tracking 3 of 3 allocated KIVOObjects\n"
		"TestEngineMade                   1 (33.33% of 3)\n"
		"TestFactory                      2 (66.67% of 3)\n");

	KIVOLuaState& state = mContext.State();
	Runtime()->PushObjectHistogram(state);
	lua_setglobal(state, "histogram");
	EXPECT_EQ(mContext.RunCaptured("local keys = 0 for _ in pairs(histogram) do keys = keys + 1 end\n"
								   "print(keys, histogram.TestFactory, histogram.TestEngineMade)"),
		"2\t2\t1\n");

	// the live set forgets collected objects; the count of all objects too
	mContext.Run("first = nil collectgarbage ()");
	EXPECT_EQ(Captured([] { Runtime()->PrintObjectHistogram(qx_stdout); }),
		"tracking 2 of 2 allocated KIVOObjects\n"
		"TestEngineMade                   1 (50.00% of 2)\n"
		"TestFactory                      1 (50.00% of 2)\n");
}

TEST_F(RuntimeReports, HistogramNeedsLiveTracking) {
	mContext.Run("kept = TestFactory.new ()");
	Runtime()->TrackLiveObjects(false);
	EXPECT_EQ(Captured([] { Runtime()->PrintObjectHistogram(qx_stdout); }), "");
	KIVOLuaState& state = mContext.State();
	const int top = state.TopIndex();
	Runtime()->PushObjectHistogram(state);
	// With tracking off a nil stands in for the table, so the caller has one value to drop either
	// way.
	EXPECT_EQ(state.TopIndex(), top + 1);
	EXPECT_TRUE(lua_isnil(state, -1));
	state.Drop();

	// objects bound before tracking starts are counted but not tracked
	Runtime()->TrackLiveObjects(true);
	mContext.Run("another = TestFactory.new ()");
	// kept counts towards the 2 allocated but not towards the tracked set, so the one tracked
	// object makes up 100% of 1.
	EXPECT_EQ(Captured([] { Runtime()->PrintObjectHistogram(qx_stdout); }),
		"tracking 1 of 2 allocated KIVOObjects\n"
		"TestFactory                      1 (100.00% of 1)\n");
}

TEST_F(RuntimeReports, LeakReportGroupsByCreationPlaceAndNamesThePathsThatHoldThem) {
	mContext.Run("local function make () return TestFactory.new () end\n"
				 "g = { items = {} } spaced = {}\n"
				 "for i = 1, 2 do\n"
				 "  local made = make ()\n"  // one place, so one group
				 "  if i == 1 then g.items [ 3 ] = made else spaced [ 'two words' ] = made end\n"
				 "end\n"
				 "make ()\n"  // collected before the report: no group, no path
				 "local cb = TestFactory.new ()\n"
				 "function f () return cb end\n",
		"=leaks");
	const std::string report = MaskAddresses(Captured([] { Runtime()->ReportLeaksFormatted(qx_stdout); }));

	EXPECT_EQ(report.rfind("-- BEGIN LUA OBJECT LEAKS --\n", 0), 0u) << report;
	EXPECT_EQ(report.substr(report.size() - 20), "-- END LUA LEAKS --\n") << report;
	// groups come in byte order of their traces, which start at the creating frame
	const size_t pair = report.find("Allocation: 2 x TestFactory\n\t0x?\n\t0x?\n");
	const size_t single = report.find("Allocation: 1 x TestFactory\n\t0x?\n");
	ASSERT_NE(pair, std::string::npos) << report;
	ASSERT_GT(single, pair) << report;
	const std::string pairGroup = report.substr(pair, single - pair);
	const std::string singleGroup = report.substr(single);

	EXPECT_NE(pairGroup.find("\tLua Ref: _G.g.items[3] = TestFactory <0x?>\n"), std::string::npos) << report;
	// A key that is no plain name is quoted in brackets, while an upvalue is shown in parentheses
	// after its function, as in f(cb) below.
	EXPECT_NE(pairGroup.find("\tLua Ref: _G.spaced[\"two words\"] = TestFactory <0x?>\n"), std::string::npos) << report;
	EXPECT_NE(pairGroup.find("in function 'make'"), std::string::npos) << report;
	EXPECT_NE(singleGroup.find("\tLua Ref: _G.f(cb) = TestFactory <0x?>\n"), std::string::npos) << report;
	EXPECT_EQ(singleGroup.find("in function 'make'"), std::string::npos) << report;

	// the report keeps the traces until they are cleared
	EXPECT_EQ(MaskAddresses(Captured([] { Runtime()->ReportLeaksFormatted(qx_stdout); })), report);
	// The objects are still held by g, spaced and f, but without traces there is nothing to group,
	// so the two marker lines remain.
	Runtime()->ClearCreationTraces();
	EXPECT_EQ(Captured([] { Runtime()->ReportLeaksFormatted(qx_stdout); }),
		"-- BEGIN LUA OBJECT LEAKS --\n-- END LUA LEAKS --\n");
}

TEST_F(RuntimeReports, ReferenceSearchFollowsMetatablesAndVisitsEachValueOnce) {
	mContext.Run("local held = TestFactory.new ()\n"
				 "proxy = setmetatable ({}, { __index = { [ true ] = held } })\n"
				 "again = proxy\n"
				 "loop = {} loop.loop = loop\n");
	KIVOLuaState& state = mContext.State();
	mContext.Run("target = getmetatable (proxy).__index [ true ]");
	lua_getglobal(state, "target");
	STLArray<KIVOLuaObject*> objects { state.ReadLuaObject(-1) };
	state.Drop();
	// Left in place, this global would offer the second search a shorter path to the same object.
	mContext.Run("target = nil");

	// searched from the proxy table itself, through its metatable
	lua_newtable(state);
	lua_getglobal(state, "proxy");
	// -2 is the empty table and the root to search lies above it. In the printed path ~mt marks
	// the step into a metatable.
	std::string paths = MaskAddresses(Captured([&] { Runtime()->PrintReferencePaths(-2, "p", qx_stdout, objects); }));
	state.Drop(2);
	EXPECT_EQ(paths, "\tLua Ref: p~mt.__index[true] = TestFactory <0x?>\n");

	// from the globals, where two names share the proxy: only the first path found leads to it
	lua_newtable(state);
	lua_pushvalue(state, LUA_GLOBALSINDEX);
	const int top = state.TopIndex();
	paths = MaskAddresses(Captured([&] { Runtime()->PrintReferencePaths(-2, "_G", qx_stdout, objects); }));
	EXPECT_EQ(state.TopIndex(), top);
	state.Drop(2);
	// Lua gives no order for the keys of a table, so either name may be met first.
	EXPECT_TRUE(paths == "\tLua Ref: _G.proxy~mt.__index[true] = TestFactory <0x?>\n" ||
		paths == "\tLua Ref: _G.again~mt.__index[true] = TestFactory <0x?>\n")
		<< paths;
}

TEST_F(RuntimeReports, LeakReportStopsAtItsDepthLimit) {
	mContext.Run("deep = {} local chain = deep\n"
				 "for i = 1, 100000 do chain.n = {} chain = chain.n end\n"
				 "chain.held = TestFactory.new ()\n"
				 "near = { held = chain.held }\n");
	// The object hangs both at the end of 100000 nested tables and directly under near, so a
	// search that gives up on the chain can still name it.
	const std::string report = Captured([] { Runtime()->ReportLeaksFormatted(qx_stdout); });
	EXPECT_NE(report.find("\tLua Ref: _G.near.held = TestFactory"), std::string::npos) << report;
	EXPECT_EQ(report.find("_G.deep.n"), std::string::npos) << report;
}

TEST(RuntimeIdentifiers, PlainNamesAreLettersDigitsAndUnderscores) {
	// The characters alone decide: "3d" passes although Lua could not read it as a name, and an
	// empty text fails.
	const struct {
		const char* text;
		bool plain;
	} cases[] = {
		{"items", true}, {"_G", true}, {"3d", true}, {"a_1", true}, {"", false},
		{"two words", false}, {"a.b", false}, {"caf\xc3\xa9", false}, {"x-y", false},
	};
	for (const auto& test : cases) EXPECT_EQ(KIVOLuaRuntime::IsIdentifierText(test.text), test.plain) << test.text;
}
