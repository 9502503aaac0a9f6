/*
 * Drives the log manager through its C++ calls and through the script global KIVOLogMgr, and
 * compares what a report prints with exact text. The tests that go through a KIVOTestContext start
 * from its default messages and log level, then change either and report again, since the level,
 * the message table and the open log file are shared state of that context's manager. Later tests
 * send the log to files, first from one thread and then from two. The final one builds the globals
 * by hand to get a context in which the manager was never created.
 */
#include "KIVOTestContext.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-util/FileFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The line of 64 dashes that opens a report framed with a stack trace.
const std::string kSeparator(64, '-');

// Passes no format arguments, so it suits only ids whose format has no conversions, such as
// "Nothing reserved". An id like KIVO_IndexOutOfRange_DDD would make printf-style formatting read
// arguments that were never given.
std::string CaptureReport(lua_State* L, uint32_t id) {
	return CapturedOutput([&] { KIVOLogReport(L, id); });
}

} // namespace

TEST(LogMgr, DefaultMessages) {
	KIVOTestContext context;
	struct Case {
		uint32_t id;
		// Null skips the script constant check, as for id 2.
		const char* constant;
		uint32_t level;
		const char* format;
	};
	// The ids run from 0 to 21 without a gap. A new default message needs a row here and a higher
	// id in the lookup that expects null below.
	const Case cases[] = {
		{0, "KIVO_BadCast_DS", 1, "Bad cast at position %d: unexpected '%s'"},
		{1, "KIVO_FileNotFound_S", 1, "File not found: %s"},
		{2, nullptr, 1, "Couldn't open file: '%s'"},
		{3, "KIVO_FunctionDeprecated_S", 2, "WARNING: Function '%s' has been deprecated."},
		{4, "KIVO_IndexNoReserved", 1, "Nothing reserved"},
		{5, "KIVO_IndexOutOfRange_DDD", 1, "Index %d is out of acceptable range [%d, %d]"},
		{6, "KIVO_NewIsUnsupported", 1,
			"Method 'new' is unsupported. Instances of this class are created by the engine or through another interface."},
		{7, "KIVO_ParamTypeMismatch", 1, "Param type mismatch: check function call"},
		{8, "KIVO_ParamTypeMismatch_DSS", 1, "Param type mismatch at position %d: expected a '%s' but got a '%s'"},
		{9, "KIVOAction_Profile_PSFF", 3, "KIVOAction::Update(%p: %s [%s]) step %.2f ms took %.2f ms"},
		{10, "KIVOBox2DBody_InvalidVertexCount_D", 1, "BOX2D ERROR: Vertex count %d is invalid (less than 3 or greater than max)"},
		{11, "KIVOBox2DBody_MissingInstance", 1, "BOX2D ERROR: Attempt to access missing Box2D body instance"},
		{12, "KIVOBox2DFixture_MissingInstance", 1, "BOX2D ERROR: Attempt to access missing Box2D fixture instance"},
		{13, "KIVOBox2DJoint_MissingInstance", 1, "BOX2D ERROR: Attempt to access missing Box2D joint instance"},
		{14, "KIVOBox2DWorld_IsLocked", 1, "BOX2D ERROR: Attempt to perform illegal operation during collision update"},
		{15, "KIVOGfxDevice_OpenGLError_S", 1, "OPENGL ERROR: %s"},
		{16, "KIVOGfxResource_MissingDevice", 1, "Unable to bind graphics resource - missing graphics device"},
		{17, "KIVONode_AttributeNotFound", 1, "No such attribute"},
		{18, "KIVOShader_ShaderInfoLog_S", 1, "%s"},
		{19, "KIVOTexture_MemoryUse_SDFS", 3, "TEXTURE: '%s' %10lu = %6.2fMB < %s"},
		{20, "KIVOTexture_NoFramebuffer", 1, "TEXTURE: OpenGL framebuffer object is unsupported on this device"},
		{21, "KIVOTexture_NonPowerOfTwo_SDD", 2, "TEXTURE: '%s' is not a power of two (w:%d, h:%d)"},
	};
	KIVOLogMgr* logMgr = KIVOLogMgr::Get();
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// Leaves the class table on top of the stack, where the GetField calls below read it at index
	// -1.
	lua_getglobal(state, "KIVOLogMgr");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.id);
		const KIVOLogMessage* message = logMgr->FindMessage(c.id);
		ASSERT_NE(message, nullptr);
		EXPECT_EQ(message->mLevel, c.level);
		EXPECT_EQ(message->mFormat, c.format);
		if (c.constant) {
			// The fallback 99 is neither an id of the table nor a level, so an undefined constant
			// fails. A fallback of 0 would let KIVO_BadCast_DS and LOG_NONE pass unnoticed.
			EXPECT_EQ(state.GetField<uint32_t>(-1, c.constant, 99), c.id);
		}
	}
	EXPECT_EQ(logMgr->FindMessage(22), nullptr);
	EXPECT_EQ(state.GetField<uint32_t>(-1, "LOG_NONE", 99), 0u);
	EXPECT_EQ(state.GetField<uint32_t>(-1, "LOG_ERROR", 99), 1u);
	EXPECT_EQ(state.GetField<uint32_t>(-1, "LOG_WARNING", 99), 2u);
	EXPECT_EQ(state.GetField<uint32_t>(-1, "LOG_STATUS", 99), 3u);

	// without a Lua state a report is one line
	fflush(stdout);
	testing::internal::CaptureStdout();
	// The variadic arguments must match the format in order and type: 4, 1, 3 fill the index and
	// both bounds.
	KIVOLogReport(nullptr, KIVO_IndexOutOfRange_DDD, 4, 1, 3);
	KIVOLogReport(nullptr, KIVOTexture_NonPowerOfTwo_SDD, "tex.png", 3, 5);
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		"Index 4 is out of acceptable range [1, 3]\n"
		"TEXTURE: 'tex.png' is not a power of two (w:3, h:5)\n");
}

TEST(LogMgr, ScriptSignatureMismatchIsFramedWithTheStackTrace) {
	KIVOTestContext context;
	const std::string output = context.RunCaptured(
		"local function caller()\n"
		"  KIVOLogMgr.log(5)\n"
		"end\n"
		"caller()\n");
	EXPECT_EQ(output,
		kSeparator + "\n"
		"test:2: Param type mismatch at position 1: expected a 'string' but got a 'number'\n"
		"stack traceback:\n"
		"\t[C] in function 'log'\n"
		"\ttest:2 in function 'caller'\n"
		"\ttest:4 in main chunk\n"
		"\n");
}

// A message prints when its level number is not above the log level. At LOG_WARNING, which is 2,
// the status message 300 with level 3 is hidden and the warning 301 with level 2 prints.
TEST(LogMgr, LevelsDecideWhatPrints) {
	KIVOTestContext context;
	KIVOLogMgr* logMgr = KIVOLogMgr::Get();
	logMgr->DefineMessage(300, KIVOLogMgr::LOG_STATUS, "status");
	logMgr->DefineMessage(301, KIVOLogMgr::LOG_WARNING, "warning");
	EXPECT_EQ(CaptureReport(nullptr, 300), "status\n");
	logMgr->SetLogLevel(KIVOLogMgr::LOG_WARNING);
	EXPECT_EQ(CaptureReport(nullptr, 300), "");
	EXPECT_EQ(CaptureReport(nullptr, 301), "warning\n");
	// Id 302 was never defined; reporting it prints nothing.
	EXPECT_EQ(CaptureReport(nullptr, 302), "");

	// Without an argument the level becomes 0, LOG_NONE, which hides even errors, whose level is
	// 1.
	context.Run("KIVOLogMgr.setLogLevel()");
	EXPECT_EQ(logMgr->GetLogLevel(), 0u);
	EXPECT_EQ(CaptureReport(nullptr, KIVO_IndexNoReserved), "");
	context.Run("KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_ERROR)");
	EXPECT_EQ(CaptureReport(nullptr, 301), "");
	EXPECT_EQ(CaptureReport(nullptr, KIVO_IndexNoReserved), "Nothing reserved\n");
}

TEST(LogMgr, ScriptsRegisterAndRemoveMessages) {
	KIVOTestContext context;
	KIVOLogMgr* logMgr = KIVOLogMgr::Get();
	context.Run("KIVOLogMgr.registerLogMessage(200, 'custom message', KIVOLogMgr.LOG_ERROR)");
	ASSERT_NE(logMgr->FindMessage(200), nullptr);
	EXPECT_EQ(logMgr->FindMessage(200)->mLevel, 1u);
	EXPECT_EQ(CaptureReport(nullptr, 200), "custom message\n");
	// This second registration of id 200 takes the message out: the lookup gives null and a report
	// prints nothing.
	context.Run("KIVOLogMgr.registerLogMessage(200, '')");
	EXPECT_EQ(logMgr->FindMessage(200), nullptr);
	EXPECT_EQ(CaptureReport(nullptr, 200), "");

	// no level: status, so a warning level hides it
	context.Run("KIVOLogMgr.registerLogMessage(5, 'out of range: %d of %d')");
	EXPECT_EQ(logMgr->FindMessage(5)->mLevel, 3u);
	logMgr->SetLogLevel(KIVOLogMgr::LOG_WARNING);
	fflush(stdout);
	testing::internal::CaptureStdout();
	// The verdict does not depend on the log level: index 7 of 3 is still refused, though its
	// report is hidden.
	EXPECT_FALSE(KIVOLogMgr::VerifyIndex(7, 3, nullptr));
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A format fits when its conversions match, in order and kind, the leading arguments the reporter
// of that id passes. Id 5 gets three integers, so one or three integer conversions fit, while a
// fourth or a %s does not. Asking for fewer is allowed, since surplus printf arguments are
// ignored. Id 200 has no built-in reporter, so only plain text and %% fit. The forms %n, %*s, %1$s
// and %Lf are refused for id 18, which passes one string.
TEST(LogMgr, ScriptFormatsMayAskOnlyForArgumentsTheReportersPass) {
	struct Case {
		uint32_t id;
		const char* format;
		bool fits;
	};
	const Case cases[] = {
		{5, "index %d, low %i, high %u", true},
		{5, "index %d", true},
		{5, "index %s", false},
		{5, "%d %d %d %d", false},
		{0, "at %d found %.10s", true},
		{9, "%p %s %s %f %g", true},
		{19, "%s %lu %f %s", true},
		{19, "%s %d", false},
		{200, "plain text, 100%% sure", true},
		{200, "%s", false},
		{18, "%n", false},
		{18, "%*s", false},
		{18, "%1$s", false},
		{18, "%Lf", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.format);
		// The loop runs before this test makes its context, so the check has to work from the id
		// and the format alone.
		EXPECT_EQ(KIVOLogMgr::FormatFitsMessage(c.id, c.format), c.fits);
	}

	KIVOTestContext context;
	context.Run("KIVOLogMgr.registerLogMessage(200, 'would read a string: %s', 1)");
	EXPECT_EQ(KIVOLogMgr::Get()->FindMessage(200), nullptr);
	// A refused registration leaves an existing message as it was: id 18 keeps "%s", which matches
	// the string its reporter passes.
	context.Run("KIVOLogMgr.registerLogMessage(18, 'shader said %d', 1)");
	EXPECT_EQ(KIVOLogMgr::Get()->FindMessage(18)->mFormat, "%s");
}

// The index passed in counts from zero and the report counts from one: index 3 of 3 is printed as
// 4 in [1, 3], while index 2 is the last valid one. With a count of 0 there is no range to print,
// so the other message is used.
TEST(LogMgr, VerifyIndexReportsOneBasedPositions) {
	KIVOTestContext context;
	fflush(stdout);
	testing::internal::CaptureStdout();
	EXPECT_FALSE(KIVOLogMgr::VerifyIndex(0, 0, nullptr));
	EXPECT_FALSE(KIVOLogMgr::VerifyIndex(3, 3, nullptr));
	EXPECT_TRUE(KIVOLogMgr::VerifyIndex(2, 3, nullptr));
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nothing reserved\nIndex 4 is out of acceptable range [1, 3]\n");
}

TEST(LogMgr, VerifyFileExistsReportsTheAbsolutePath) {
	KIVOTestContext context;
	// mkdtemp writes the final name over the X characters, so this must be a writable array and
	// not a pointer to a literal.
	char directory[] = "/tmp/kivo-exists-XXXXXX";
	ASSERT_NE(mkdtemp(directory), nullptr);
	char hostDirectory[4096];
	ASSERT_NE(getcwd(hostDirectory, sizeof hostDirectory), nullptr);
	ASSERT_EQ(qx_chdir(directory), 0);
	fflush(stdout);
	testing::internal::CaptureStdout();
	// Files under /proc give a size of zero to stat, yet this one has to count as existing.
	EXPECT_TRUE(KIVOLogMgr::VerifyFileExists("/proc/self/status", nullptr));
	EXPECT_FALSE(KIVOLogMgr::VerifyFileExists("missing.png", nullptr));
	// A directory does not count as a file. Its path is already absolute and is printed unchanged,
	// whereas "missing.png" above is joined to the working directory.
	EXPECT_FALSE(KIVOLogMgr::VerifyFileExists(directory, nullptr));
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
		"File not found: " + std::string(directory) + "/missing.png\n" + "File not found: " + std::string(directory) + "\n");
	// The working directory outlasts the test, so it is put back for the tests that follow.
	EXPECT_EQ(qx_chdir(hostDirectory), 0);
	rmdir(directory);
}

TEST(LogMgr, LogPrintsTextUnchangedAndSmallFunctions) {
	KIVOTestContext context;
	// The text is not used as a format, so %d survives, and no newline is added.
	EXPECT_EQ(context.RunCaptured("KIVOLogMgr.log('100%d sure')"), "100%d sure");
	EXPECT_EQ(context.RunCaptured("print(KIVOLogMgr.isDebugBuild(), KIVOLogMgr.getClassName())"), "false\tKIVOLogMgr\n");
	context.Run("KIVOLogMgr.setTypeCheckLuaParams(false)");
	EXPECT_FALSE(KIVOLogMgr::Get()->IsTypeCheckOn());
	context.Run("KIVOLogMgr.setTypeCheckLuaParams(true)");
	EXPECT_TRUE(KIVOLogMgr::Get()->IsTypeCheckOn());
	EXPECT_EQ(context.RunCaptured("print(KIVOLogMgr.new)"), "nil\n");
}

TEST(LogMgr, LogGoesToAFileAndBackToStandardOutput) {
	KIVOTestContext context;
	char directory[] = "/tmp/kivo-log-XXXXXX";
	ASSERT_NE(mkdtemp(directory), nullptr);
	const std::string path = std::string(directory) + "/game.log";

	// The path is pasted into a single-quoted Lua string, so it must hold no quote or backslash.
	context.Run("KIVOLogMgr.openFile('" + path + "')");
	// the script's own lines go where the engine's go
	std::string output = context.RunCaptured("KIVOLogMgr.log('to the file\\n') KIVOLogMgr.openFile(7)");
	// Both the logged text and the mismatch report for openFile(7) went to the file, so nothing
	// reached standard output.
	EXPECT_EQ(output, "");
	KIVOLogReport(nullptr, KIVO_FileNotFound_S, "a.png");
	// a path that cannot be opened keeps the current file
	context.Run("KIVOLogMgr.openFile('" + std::string(directory) + "/missing/dir/x.log')");
	KIVOLogReport(nullptr, KIVO_IndexNoReserved);
	context.Run("KIVOLogMgr.closeFile()");
	// Closing again with no file open is allowed and prints nothing.
	output = context.RunCaptured("KIVOLogMgr.closeFile() KIVOLogMgr.log('')");
	EXPECT_EQ(output, "");
	fflush(stdout);
	testing::internal::CaptureStdout();
	KIVOLogReport(nullptr, KIVO_IndexNoReserved);
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nothing reserved\n");

	std::ifstream file(path);
	std::stringstream contents;
	contents << file.rdbuf();
	const std::string logged = contents.str();
	// rfind with position 0 can match only at the start, which makes this a prefix test.
	EXPECT_EQ(logged.rfind("to the file\n" + kSeparator + "\ntest:1: Param type mismatch at position 1: expected a 'string' but got a 'number'\nstack traceback:\n", 0), 0u)
		<< logged;
	// The two reports stand on adjacent lines, so the failed open between them neither emptied the
	// file nor sent the second one elsewhere.
	EXPECT_NE(logged.find("\nFile not found: a.png\nNothing reserved\n"), std::string::npos) << logged;

	unlink(path.c_str());
	rmdir(directory);
}

// A worker logs while the main thread moves the log from file to file: each
// write lands whole in the file of its moment, never in one being closed.
TEST(LogMgrThreads, AWorkerLogsWhileTheMainThreadChangesTheLogFile) {
	KIVOTestContext context;
	TempDir dir;
	const std::string logs[] = {dir.Path() + "a.log", dir.Path() + "b.log"};
	KIVOLogMgr* logMgr = KIVOLogMgr::Get();
	logMgr->OpenLogFile(logs[0].c_str());
	const int rounds = 2000;
	// at each change the worker writes a burst of lines, which the change
	// meets halfway; a burst, not a stream, so that it never keeps the main
	// thread out of the log for long
	std::atomic<int> round(0);
	std::thread worker([&] {
		// Changes can pass during a burst: if round goes from 5 to 8 meanwhile, the next burst
		// answers 8 alone. The loop still ends, because the last value, 2000, stays in round until
		// it is seen.
		for (int seen = 0; seen < rounds;) {
			const int now = round;
			if (now == seen) {
				std::this_thread::yield();
				continue;
			}
			for (int line = 0; line < 50; ++line) KIVOLogPrintf("line\n");
			seen = now;
		}
	});
	for (int change = 1; change <= rounds; ++change) {
		// Announced before the file changes, so that the worker's burst can overlap the change.
		round = change;
		logMgr->OpenLogFile(logs[change % 2].c_str());
	}
	// Joined before the log is closed, so no line of a late burst goes to standard output.
	worker.join();
	logMgr->CloseLogFile();
	// The last change, 2000, is even, so a.log was the last file opened.
	std::istringstream last(ReadHostFile(logs[rounds % 2]));
	// Only the wholeness of lines is checked; how many there are depends on thread timing.
	for (std::string line; std::getline(last, line);) EXPECT_EQ(line, "line");
}

namespace {

// A singleton whose type id is drawn after the log manager's.
class LaterGlobal : public KIVOGlobalClass<LaterGlobal, RTTIBase> {};

} // namespace

TEST(LogMgr, ScriptMethodsCheckSignaturesInAContextWithoutLogManager) {
	KIVOGlobals* globals = KIVOGlobalsRegistry::Make();
	// Draws the log manager's id without creating the manager; affirming LaterGlobal next takes a
	// higher id and fills that slot.
	KIVOGlobalID<KIVOLogMgr>::GetID();
	LaterGlobal::Affirm();
	// the log manager's slot exists, grown with a later type's, but is empty
	ASSERT_TRUE(KIVOLogMgr::IsValid());
	ASSERT_EQ(KIVOLogMgr::Find(), nullptr);

	lua_State* L = luaL_newstate();
	KIVOLuaState state(L);
	state.Push(1.0);
	// A number cannot yield a KIVOLuaObject, and with no manager to ask or report to, the result
	// must still be a plain null.
	EXPECT_EQ(KIVOLogMgr::LuaSetup<KIVOLuaObject>(state, "U"), nullptr);
	lua_close(L);
	KIVOGlobalsRegistry::Destroy(globals);
}
