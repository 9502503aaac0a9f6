/*
 * Checks the engine as a host drives it: contexts are made, selected, freed and torn down by
 * number, and scripts are run from memory buffers and from files. NewContext records the globals
 * pointer the registry holds right after a context is made, and CurrentId compares the registry's
 * pointer with those records to tell which context is selected. Scripts report back through Lua
 * globals, read with GlobalText, and through captured stdout. Running a script and reading a
 * global both act on the selected context, so the order of AKUSelectContext calls decides what an
 * expectation looks at.
 */
#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOModuleSetup.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// The process as a host runs it: initialised before each test, shut down after.
class HostAPI : public testing::Test {
protected:
	void SetUp() override { AKUInitProcess(); }
	void TearDown() override { AKUShutdownProcess(); }

	static KIVOGlobals* GlobalsOf(int contextId) {
		const int previous = CurrentId();
		AKUSelectContext(contextId);
		KIVOGlobals* globals = KIVOGlobalsRegistry::Current();
		AKUSelectContext(previous);
		return globals;
	}

	// which live context the registry addresses: its id, or 0 for none
	static int CurrentId() {
		// A null record is skipped, so with nothing selected no id matches and the result is 0.
		for (int id : mIssued) {
			if (mGlobals[id] && KIVOGlobalsRegistry::Current() == mGlobals[id]) return id;
		}
		return 0;
	}

	static int NewContext() {
		const int id = AKUNewContext();
		// Making a context also selects it, so the registry's pointer is the new context's own.
		// mGlobals is indexed by id and has 16 entries, so the ids used in one process must stay
		// below 16.
		mIssued.push_back(id);
		mGlobals[id] = KIVOGlobalsRegistry::Current();
		return id;
	}

	static std::string RunCaptured(const std::string& script) {
		// The size leaves out the terminating NUL, so the script has to go in as a chunk. As
		// AKU_DATA_STRING it would be refused, as the case "text without NUL refused" below shows.
		return CapturedOutput([&] { AKURunBuffer(script.data(), script.size(), AKU_DATA_CHUNK, 0); });
	}

	static std::string GlobalText(const char* name) {
		lua_State* L = AKUCurrentLuaState();
		lua_getglobal(L, name);
		// lua_isstring accepts numbers too; a table, a boolean or nil comes back as "nil". The
		// text is copied before the pop, after which Lua may collect the string.
		std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
		lua_pop(L, 1);
		return text;
	}

	inline static std::vector<int> mIssued;
	inline static KIVOGlobals* mGlobals[16] = {};
};

std::string RawDeflate(const std::string& text) {
	z_stream stream {};
	// Negative window bits ask zlib for a raw deflate stream, with no header and no checksum,
	// which is the form the AKU_DATA_DEFLATED cases expect to run.
	EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
	// deflateBound gives the worst-case size, so one deflate call with Z_FINISH can end the
	// stream. The string is then cut to the bytes really written.
	std::string packed(deflateBound(&stream, text.size()), '\0');
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
	stream.avail_in = static_cast<uInt>(text.size());
	stream.next_out = reinterpret_cast<Bytef*>(&packed[0]);
	stream.avail_out = static_cast<uInt>(packed.size());
	EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
	packed.resize(stream.total_out);
	deflateEnd(&stream);
	return packed;
}

} // namespace

TEST_F(HostAPI, ContextIdsCountUpAndAreNeverReused) {
	// These literal ids hold only if the process made no context before, because the count goes on
	// even across a shutdown.
	EXPECT_EQ(NewContext(), 1);
	EXPECT_EQ(NewContext(), 2);
	AKUFreeContext(1);
	EXPECT_EQ(NewContext(), 3);
}

TEST_F(HostAPI, NewContextIsSelectedWithItsOwnLuaStateAndCoreClasses) {
	const int first = NewContext();
	RunCaptured("marker = 'first'");
	lua_State* firstState = AKUCurrentLuaState();
	const int second = NewContext();
	EXPECT_EQ(CurrentId(), second);
	EXPECT_NE(AKUCurrentLuaState(), firstState);
	// The marker was set in the first state, so nil here shows that the two states share no
	// globals.
	EXPECT_EQ(GlobalText("marker"), "nil");
	EXPECT_EQ(RunCaptured("print(KIVOLuaRuntime.getClassName(), KIVOLogMgr.getClassName(), type(string), type(io))"),
		"KIVOLuaRuntime\tKIVOLogMgr\ttable\ttable\n");
	AKUSelectContext(first);
	EXPECT_EQ(AKUCurrentLuaState(), firstState);
	EXPECT_EQ(GlobalText("marker"), "first");
}

TEST_F(HostAPI, SelectionRules) {
	const int first = NewContext();
	const int second = NewContext();

	// selecting the current id does nothing, even when engine code moved the registry
	KIVOGlobalsRegistry::Select(nullptr);
	AKUSelectContext(second);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
	AKUSelectContext(first);
	EXPECT_EQ(CurrentId(), first);

	// an id never issued selects nothing; a live one selects again
	AKUSelectContext(99);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
	EXPECT_EQ(AKUCurrentContext(), nullptr);
	// Repeating the unissued id must not bring the earlier selection back.
	AKUSelectContext(99);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
	AKUSelectContext(first);
	EXPECT_EQ(CurrentId(), first);

	// 0 is no context
	AKUSelectContext(0);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
	AKUSelectContext(second);
	EXPECT_EQ(CurrentId(), second);
}

TEST_F(HostAPI, FreeContextLeavesNoContextSelected) {
	const int first = NewContext();
	const int second = NewContext();
	const int third = NewContext();

	// freeing another context than the current one does not return to the current one
	AKUSelectContext(second);
	AKUFreeContext(first);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
	EXPECT_EQ(AKUCurrentContext(), nullptr);
	// A freed id behaves like one never issued: selecting it yields no context.
	AKUSelectContext(first);
	EXPECT_EQ(AKUCurrentContext(), nullptr);

	// an id that is not live changes only the selection
	AKUSelectContext(third);
	AKUFreeContext(first);
	EXPECT_EQ(KIVOGlobalsRegistry::Current(), nullptr);
	AKUSelectContext(second);
	EXPECT_EQ(CurrentId(), second);
	// The calls on the dead id must have left this context's Lua state usable, so a script is run
	// in it.
	EXPECT_EQ(RunCaptured("print('alive')"), "alive\n");

	// This time the freed context is the selected one; the remaining one must still be selectable.
	AKUFreeContext(second);
	AKUSelectContext(third);
	EXPECT_EQ(CurrentId(), third);
}

TEST_F(HostAPI, UserPointerBelongsToTheSelectedContext) {
	int first = 1;
	int second = 2;
	const int firstId = NewContext();
	EXPECT_EQ(AKUCurrentContext()->UserPointer(), nullptr);
	AKUAttachUserPointer(&first);
	const int secondId = NewContext();
	AKUAttachUserPointer(&second);

	AKUSelectContext(0);
	// With no context selected the pointer belongs to nobody. A write that landed in the first
	// context would show below, where &first is expected.
	AKUAttachUserPointer(&second);
	AKUSelectContext(firstId);
	EXPECT_EQ(AKUCurrentContext()->UserPointer(), &first);
	AKUSelectContext(secondId);
	EXPECT_EQ(AKUCurrentContext()->UserPointer(), &second);
}

TEST_F(HostAPI, ShutdownTearsDownEveryContextWithItsObjects) {
	for (int i = 0; i < 2; ++i) {
		NewContext();
		KIVOModuleSetup().Register<TestFactory>().Run();
		// The global keeps the object reachable, so it lives until its Lua state is closed: two
		// contexts, two live objects.
		RunCaptured("kept = TestFactory.new ()");
	}
	// With nothing selected, the shutdown has to find the contexts without going through the
	// current one.
	AKUSelectContext(0);
	EXPECT_EQ(TestFactory::sLive, 2);
	AKUShutdownProcess();
	EXPECT_EQ(TestFactory::sLive, 0);
	EXPECT_EQ(AKUCurrentContext(), nullptr);
	// a host that starts again gets fresh ids after the old ones
	AKUInitProcess();
	// Ids 1 and 2 went to the loop above. TearDown later shuts down this second start.
	EXPECT_EQ(NewContext(), 3);
	AKUAttachUserPointer(nullptr);
}

TEST_F(HostAPI, RunBufferByDataTypeAndCompression) {
	NewContext();
	std::string precompiled;
	{
		lua_State* L = AKUCurrentLuaState();
		ASSERT_EQ(luaL_loadstring(L, "result = 'precompiled'"), 0);
		// lua_dump hands the bytecode over in pieces, so the writer appends each one; returning 0
		// tells Lua to go on.
		lua_dump(
			L,
			[](lua_State*, const void* bytes, size_t size, void* out) {
				static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
				return 0;
			},
			&precompiled);
		// lua_dump leaves the function on the stack, so it is removed here.
		lua_pop(L, 1);
	}
	// The NULs make this a real test that a chunk is taken by its size and not as a C string.
	ASSERT_NE(precompiled.find('\0'), std::string::npos);

	// The length is given because a string built from the literal alone would end at the NUL. It
	// counts 15 characters of script, the NUL and 8 more, 24 in all.
	const std::string withNul("result = 'text'\0trailing", 24);
	struct Case {
		const char* name;
		std::string bytes;
		size_t size;
		int dataType;
		int compression;
		const char* result;
		const char* output;  // a fragment of what it prints, or "" for nothing
	} cases[] = {
		{"empty chunk", "result = 'ran'", 0, AKU_DATA_CHUNK, 0, "nil", ""},
		{"empty string", "result = 'ran'", 0, AKU_DATA_STRING, 0, "nil", ""},
		{"chunk", "result = 'chunk'", 16, AKU_DATA_CHUNK, 0, "chunk", ""},
		{"precompiled chunk", precompiled, precompiled.size(), AKU_DATA_CHUNK, 0, "precompiled", ""},
		// every byte goes to the compiler, the NUL too, so this does not compile
		{"chunk with NUL", withNul, withNul.size(), AKU_DATA_CHUNK, 0, "nil", "attempt to call a nil value"},
		{"text up to its NUL", withNul, withNul.size(), AKU_DATA_STRING, 0, "text", ""},
		{"deflated text", RawDeflate(withNul), 0, AKU_DATA_STRING, AKU_DATA_DEFLATED, "text", ""},
		{"deflated chunk", RawDeflate("result = 'inflated'"), 0, AKU_DATA_CHUNK, AKU_DATA_DEFLATED, "inflated", ""},
		// what inflated before the data broke off is never run as the script
		{"deflated text cut short", RawDeflate(withNul).substr(0, RawDeflate(withNul).size() - 2), 0, AKU_DATA_STRING,
			AKU_DATA_DEFLATED, "nil", "invalid or incomplete deflate data"},
		{"not deflate data", "\xff\xff not deflated", 0, AKU_DATA_CHUNK, AKU_DATA_DEFLATED, "nil", "invalid or incomplete deflate data"},
		{"other data type", "result = 'ran'", 14, 7, 0, "nil", ""},
		{"other data type deflated", RawDeflate(withNul), 0, 7, AKU_DATA_DEFLATED, "nil", ""},
		{"other compression", withNul, withNul.size(), AKU_DATA_STRING, 1, "text", ""},
		{"text without NUL refused", "result = 'ran'", 14, AKU_DATA_STRING, 0, "nil", ""},
		{"text load error", std::string("result = = 1\0", 13), 13, AKU_DATA_STRING, 0, "nil", "-- [string \"result = = 1\"]:1:"},
		{"chunk run-time error", "result = 'half' error('stop')", 29, AKU_DATA_CHUNK, 0, "half", "stop\nstack traceback:"},
	};
	for (Case& test : cases) {
		// The packed length is not known in the table, so the deflated cases leave 0 there and get
		// their size here. The two "empty" cases are not deflated and keep their 0, so nothing
		// runs.
		if (test.compression == AKU_DATA_DEFLATED) test.size = test.bytes.size();
		RunCaptured("result = nil");
		// Text still buffered from before would otherwise be flushed into the capture and counted
		// as this case's output.
		fflush(stdout);
		testing::internal::CaptureStdout();
		const int top = lua_gettop(AKUCurrentLuaState());
		AKURunBuffer(test.bytes.data(), test.size, test.dataType, test.compression);
		// Success, load error and run-time error alike must leave the Lua stack at the height it
		// had.
		EXPECT_EQ(lua_gettop(AKUCurrentLuaState()), top) << test.name;
		fflush(stdout);
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(GlobalText("result"), test.result) << test.name;
		if (*test.output) {
			EXPECT_NE(output.find(test.output), std::string::npos) << test.name << ": " << output;
		} else {
			EXPECT_EQ(output, "") << test.name;
		}
	}
}

TEST_F(HostAPI, RunFileThroughTheVirtualWorkingDirectory) {
	// This must be a writable array, because mkdtemp replaces the X characters in place.
	char folder[] = "/tmp/kivo-host-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string root = folder;
	mkdir((root + "/scripts").c_str(), 0755);
	// The script counts the arguments it is run with; there are none, so the result is "main0".
	std::ofstream(root + "/scripts/main.lua") << "result = 'main' .. select('#', ...)\n";
	std::ofstream(root + "/scripts/broken.lua") << "result = 'broken'\nlocal = 1\n";
	std::ofstream(root + "/scripts/fails.lua") << "result = 'fails'\nerror('stop here')\n";

	NewContext();
	EXPECT_EQ(AKUChangeWorkingDirectory((root + "/nowhere").c_str()), -1);
	ASSERT_EQ(AKUChangeWorkingDirectory((root + "/scripts").c_str()), 0);
	struct Case {
		const char* file;
		int status;
		const char* result;
		const char* output;  // the start of what it prints
	} cases[] = {
		{"main.lua", 0, "main0", ""},
		{"missing.lua", LUA_ERRFILE, "nil", ""},
		{".", LUA_ERRFILE, "nil", ""},
		{"broken.lua", LUA_ERRSYNTAX, "nil", "-- broken.lua:2: '<name>' expected near '='\n"},
		{"fails.lua", LUA_ERRRUN, "fails", "fails.lua:2: stop here\nstack traceback:\n"},
	};
	for (const Case& test : cases) {
		RunCaptured("result = nil");
		fflush(stdout);
		testing::internal::CaptureStdout();
		EXPECT_EQ(AKURunFile(test.file), test.status) << test.file;
		fflush(stdout);
		const std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(GlobalText("result"), test.result) << test.file;
		if (*test.output) {
			// Only the start is compared, because a run-time error is followed by traceback lines
			// that the table does not spell out.
			EXPECT_EQ(output.substr(0, strlen(test.output)), test.output) << test.file;
		} else {
			EXPECT_EQ(output, "") << test.file;
		}
	}
	// a load error is the one line
	testing::internal::CaptureStdout();
	AKURunFile("broken.lua");
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "-- broken.lua:2: '<name>' expected near '='\n");

	EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}
