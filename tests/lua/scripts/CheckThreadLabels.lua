-- scripts/check-thread-labels.py fails on a suite that starts a thread, in
-- its body, its fixture or a function of its file it calls, without the
-- "threads" label of its folder's kivo_test(), and names it; the tree as it
-- stands passes.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local tree = T.writeTree
local function checked(root) return T.runRepoCheck("check-thread-labels.py", root) end

local helpers = [[
static void Spin() { std::thread worker([] {}); worker.join(); }
static void SpinTwice() { Spin(); Spin(); }
static void Quiet() {}
struct Pooled : ::testing::Test {
	void SetUp() override { task = new KIVOTaskThread(); }
	KIVOTaskThread* task;
};
]]

tree(scratch .. "/labelled", {
	["tests/x/CMakeLists.txt"] = "kivo_test(x-tests DEPS x SUITE_PROCESSES\n  THREADS Racy Through Pooled)\n",
	["tests/x/XTest.cpp"] = helpers .. [[
TEST(Racy, Starts) { pthread_t t; pthread_create(&t, nullptr, nullptr, nullptr); }
TEST(Through, Helpers) { SpinTwice(); }
TEST_F(Pooled, Works) {}
TEST(Calm, StaysOnOneThread) { Quiet(); }
// TEST(Calm, Commented) { std::thread t; }
]],
	["tests/x/area/YTest.cpp"] = "TEST(Racy, InASubfolder) { auto f = std::async([] {}); }\n",
})
local output, status = checked(scratch .. "/labelled")
T.expectEqual(status, 0, "labelled suites and a suite on one thread pass: " .. output)

tree(scratch .. "/unlabelled", {
	["tests/x/CMakeLists.txt"] = "kivo_test(x-tests DEPS x THREADS Racy)\n",
	["tests/x/XTest.cpp"] = helpers .. [[
TEST(Racy, Starts) { std::thread t([] {}); t.join(); }
TEST(Through, Helpers) { SpinTwice(); }
TEST_F(Pooled, Works) {}
TEST(Engine, Worker) { KIVOThread thread; }
TEST(Calm, StaysOnOneThread) { Quiet(); }
]],
	["tests/x/area/YTest.cpp"] = "TEST(Deep, InASubfolder) { std::jthread t([] {}); }\n",
})
output, status = checked(scratch .. "/unlabelled")
T.expectEqual(status, 1, "suites that start threads unlabelled fail")
T.expectMatch(output, "XTest%.cpp:%d+: suite Through starts a thread %(SpinTwice%)", "through the file's own functions")
T.expectMatch(output, "XTest%.cpp:%d+: suite Pooled starts a thread %(fixture Pooled%)", "in a fixture")
T.expectMatch(output, "XTest%.cpp:%d+: suite Engine starts a thread %(KIVOThread%)", "an engine thread")
T.expectMatch(output, "area/YTest%.cpp:1: suite Deep starts a thread %(std::jthread%).-tests/x/CMakeLists%.txt",
	"a subfolder's file answers to its folder's kivo_test")
T.expectEqual(output:find("suite Racy", 1, true), nil, "a labelled suite is no fault")
T.expectEqual(output:find("suite Calm", 1, true), nil, "a suite on one thread is no fault")

output, status = checked(T.repo)
T.expectEqual(status, 0, "the tree as it stands: " .. output)
