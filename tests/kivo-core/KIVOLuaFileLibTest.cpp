#include "KIVOTestContext.h"

#include "kivo-core/KIVOLuaFileLib.h"
#include "kivo-core/KIVOLuaFileLibParts.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "qx-util/FileFixtures.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// A context whose scripts live in a zip archive mounted at /game, with the
// working directory inside it.
class LuaFiles : public ::testing::Test {
protected:
	void SetUp() override {
		const std::string archive = ZipBuilder()
			.Add("scripts/mod.lua", "return { name = 'mod' }")
			.Add("scripts/pkg/sub.lua", "return 'sub ' .. ...", ZipBuilder::kDeflated)
			.Add("scripts/run.lua", "runs = (runs or 0) + 1 return 'done', runs")
			.Add("scripts/shebang.lua", "#!/usr/bin/lua\nreturn 42")
			.Add("scripts/bad.lua", "return +")
			.Add("data/numbers.txt", "1.5 2e3\n-7 x\n")
			.Add("data/lines.txt", "one\ntwo\n\nthree", ZipBuilder::kDeflated)
			.Build();
		const std::string path = mDir.Write("game.zip", archive);
		ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", path.c_str()), 0);
		ASSERT_EQ(qx_chdir("/game/scripts"), 0);
	}

	// Runs a script that checks itself with assert; its output on failure.
	void Check(const std::string& script) {
		const std::string output = mContext.RunCaptured(script);
		EXPECT_EQ(output, "") << script;
	}

	KIVOTestContext mContext;
	TempDir mDir;
};

} // namespace

TEST_F(LuaFiles, RequireDofileAndLoadfileReadMountedArchives) {
	Check(
		"assert(require('mod').name == 'mod')\n"
		"assert(require('pkg.sub') == 'sub pkg.sub')\n"
		"local a, b = dofile('run.lua') assert(a == 'done' and b == 1)\n"
		"assert(select(2, dofile('/game/scripts/run.lua')) == 2)\n"
		"assert(loadfile('shebang.lua')() == 42)\n"
		"local f, message = loadfile('bad.lua')\n"
		"assert(f == nil and message:find('^bad.lua:1:'), message)\n"
		"f, message = loadfile('missing.lua')\n"
		"assert(f == nil and message == 'cannot open missing.lua: No such file or directory', message)\n"
		"local ok, err = pcall(dofile, 'bad.lua') assert(not ok and err:find('^bad.lua:1:'), err)\n"
		"ok, err = pcall(require, 'absent')\n"
		"assert(not ok and err:find(\"no file './absent.lua'\", 1, true), err)\n"
		"ok, err = pcall(require, 'bad')\n"
		"assert(not ok and err:find(\"error loading module 'bad' from file './bad.lua':\", 1, true), err)\n");
}

TEST_F(LuaFiles, FileMethodsBehaveAsStockLuas) {
	Check(
		"local f = assert(io.open('/game/data/numbers.txt'))\n"
		"assert(io.type(f) == 'file')\n"
		"assert(f:read('*n') == 1.5 and f:read('*n') == 2000 and f:read('*n') == -7)\n"
		"assert(f:read('*n') == nil)\n"
		"assert(f:seek('set', 0) == 0)\n"
		"local line, three = f:read('*l', 3)\n"
		"assert(line == '1.5 2e3' and three == '-7 ')\n"
		"assert(f:seek() == 11)\n"
		"assert(f:read('*a') == 'x\\n' and f:read('*a') == '')\n"
		"assert(f:read('*l') == nil and f:read(0) == nil)\n"
		"assert(f:seek('end') == 13 and f:seek('cur', -2) == 11)\n"
		"assert(f:read(1) == 'x')\n"
		"assert(f:close())\n"
		"assert(io.type(f) == 'closed file' and tostring(f) == 'file (closed)')\n"
		"assert(not pcall(f.read, f))\n"
		"local lines = {}\n"
		"local g = io.open('../data/lines.txt')\n"
		"for l in g:lines() do lines[#lines + 1] = l end\n"
		"assert(table.concat(lines, '|') == 'one|two||three')\n"
		"assert(io.type(g) == 'file') g:close()\n");
}

TEST_F(LuaFiles, SeeksMoveAndTellsKeepTheBuffer) {
	std::string digits;
	for (int i = 0; i < 2000; ++i) digits += "0123456789";
	const std::string path = mDir.Write("digits.txt", digits);
	mDir.Write("update.txt", "0123456789");
	const std::string dir = mDir.Path();
	Check(
		"local f = assert(io.open('" + path + "'))\n"
		"assert(f:read(4) == '0123' and f:seek() == 4 and f:seek('cur') == 4)\n"
		"assert(f:seek('cur', -2) == 2 and f:read(3) == '234')\n"
		"assert(f:seek('set', 1) == 1 and f:read(2) == '12')\n"
		// past the buffer, and from the end
		"assert(f:seek('cur', 9000) == 9003 and f:read(2) == '34')\n"
		"assert(f:seek('set', 20) == 20 and f:read(1) == '0')\n"
		"assert(f:seek('end') == 20000 and f:read(1) == nil)\n"
		// at the end, a tell forgets the end as the stock seek does: bytes
		// added since then are read
		"local add = assert(io.open('" + path + "', 'a')) add:write('abc') add:close()\n"
		"assert(f:seek('cur') == 20000 and f:read('*a') == 'abc')\n"
		"assert(f:seek('cur', -20004) == nil and f:seek() == 20003)\n"
		"f:close()\n"
		// a number read gives back the character after it
		"f = assert(io.open('/game/data/numbers.txt'))\n"
		"assert(f:read('*n') == 1.5 and f:seek() == 3 and f:read(4) == ' 2e3')\n"
		"f:close()\n"
		// a seek between reading and writing a file open for both
		"local g = assert(io.open('" + dir + "update.txt', 'r+'))\n"
		"assert(g:read(2) == '01' and g:seek('cur') == 2 and g:write('XY'))\n"
		"assert(g:seek('set', 0) == 0 and g:read('*a') == '01XY456789')\n"
		"g:close()\n");

	// reading four bytes and asking where it is, over and over, reads the
	// file a buffer at a time
	const uint64_t before = ProcessIoCounter("syscr:");
	ASSERT_GT(before, 0u);
	Check(
		"local f = assert(io.open('" + path + "'))\n"
		"for i = 1, 4000 do assert(f:read(4) and f:seek('cur') == 4 * i) end\n"
		"f:close()\n");
	EXPECT_LT(ProcessIoCounter("syscr:") - before, 100u);
}

TEST_F(LuaFiles, IoLinesCallsNothingMorePerLine) {
	std::string lines;
	for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
	const std::string path = mDir.Write("lines.txt", lines);
	Check(
		"local calls, count = 0, 0\n"
		"local nextLine = io.lines('" + path + "')\n"
		"debug.sethook(function() calls = calls + 1 end, 'c')\n"
		"for line in nextLine do count = count + 1 end\n"
		"debug.sethook()\n"
		// the iterator once a line, then the close at the end
		"assert(count == 100 and calls < 110, calls)\n");
}

TEST_F(LuaFiles, IoLinesAndDefaultFilesOpenArchiveFiles) {
	Check(
		"local lines = {}\n"
		"for l in io.lines('/game/data/lines.txt') do lines[#lines + 1] = l end\n"
		"assert(table.concat(lines, '|') == 'one|two||three')\n"
		"local iterate = io.lines('../data/lines.txt')\n"
		"assert(iterate() == 'one' and iterate() == 'two' and iterate() == '' and iterate() == 'three')\n"
		"assert(iterate() == nil)\n"
		"local ok, err = pcall(iterate) assert(not ok and err:find('file is already closed'), err)\n"
		"ok, err = pcall(function() return io.lines('nothing.txt') end)\n"
		"assert(not ok and err:find(\"bad argument #1 to 'lines' (nothing.txt: No such file or directory)\", 1, true), err)\n"
		"local stdin = io.input()\n"
		"io.input('/game/data/numbers.txt')\n"
		"assert(io.read('*n') == 1.5 and io.read('*n') == 2000)\n"
		"assert(io.read('*l') == '' and io.read('*l') == '-7 x')\n"
		"io.input():close() io.input(stdin)\n"
		"ok, err = pcall(function() io.input('nothing.txt') end)\n"
		"assert(not ok and err:find(\"bad argument #1 to 'input' (nothing.txt: No such file or directory)\", 1, true), err)\n");
}

TEST_F(LuaFiles, ArchivesAreReadOnlyToScripts) {
	Check(
		"local f, message, code = io.open('/game/data/new.txt', 'w')\n"
		"assert(f == nil and message:find('^/game/data/new.txt: ') and type(code) == 'number', message)\n"
		"local ok, err = pcall(function() io.output('/game/out.txt') end)\n"
		"assert(not ok and err:find(\"bad argument #1 to 'output' (/game/out.txt: \", 1, true), err)\n"
		"local gone, why = os.remove('/game/data/lines.txt')\n"
		"assert(gone == nil and why:find('^/game/data/lines.txt: '), why)\n"
		"assert(os.rename('/game/data/lines.txt', '/game/data/moved.txt') == nil)\n"
		"assert(io.open('/game/data/lines.txt')):close()\n"
		"f, message = io.open('/game/data/lines.txt', 'r+')\n"
		"assert(f == nil and message == '/game/data/lines.txt: Read-only file system', message)\n"
		"f, message = io.open('/game/data/lines.txt', 'z')\n"
		"assert(f == nil and message == '/game/data/lines.txt: Invalid argument', message)\n"
		// modes as the host's fopen reads them: the first letter, then flags
		"assert(select(2, io.open('/game/data/lines.txt', 'rb+')) == '/game/data/lines.txt: Read-only file system')\n"
		"for _, mode in ipairs({ 'rb', 'rw', 'rt' }) do\n"
		"  f = assert(io.open('/game/data/lines.txt', mode), mode)\n"
		"  assert(f:read('*l') == 'one', mode) f:close()\n"
		"end\n"
		// as on a host file, a seek past an entry's end goes there and a read
		// there finds nothing
		"f = io.open('/game/data/lines.txt')\n"
		"assert(f:seek('set', 1000) == 1000 and f:read(1) == nil and f:seek() == 1000)\n"
		"f:close()\n");
}

TEST_F(LuaFiles, HostFilesStayWritableAndCollectedFilesClose) {
	const std::string dir = mDir.Path();
	Check(
		"local dir = '" + dir + "'\n"
		"local f = assert(io.open(dir .. 'note.txt', 'w'))\n"
		"assert(f:write('12 apples\\n', 3.5, '\\n'))\n"
		"f:close()\n"
		"io.output(dir .. 'second.txt') io.write('via default output') io.output():close() io.output(io.stdout)\n"
		"f = assert(io.open(dir .. 'note.txt', 'rb+'))\n"
		"assert(f:read('*n') == 12 and f:read('*l') == ' apples' and f:read('*n') == 3.5)\n"
		"f:seek('set', 0) f:write('99') f:seek('set', 0)\n"
		"assert(f:read('*l') == '99 apples')\n"
		"f:close()\n"
		"assert(os.rename(dir .. 'note.txt', dir .. 'moved.txt'))\n"
		"assert(io.open(dir .. 'moved.txt') and not io.open(dir .. 'note.txt'))\n"
		"assert(os.remove(dir .. 'moved.txt'))\n"
		"assert(select(3, os.remove(dir .. 'moved.txt')) == 2)\n"
		"for i = 1, 50 do local open = io.open('/game/data/lines.txt') end\n"
		"collectgarbage('collect')\n");
	EXPECT_EQ(ReadHostFile(dir + "second.txt"), "via default output");
}

TEST_F(LuaFiles, NativeLoaderReadsArchiveScripts) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	ASSERT_EQ(KIVOLuaFileLib::LoadFile(state, "run.lua"), 0);
	ASSERT_EQ(state.ProtectedCall(0, 1), 0);
	EXPECT_STREQ(state.ReadValue<const char*>(-1, ""), "done");

	EXPECT_EQ(KIVOLuaFileLib::LoadFile(state, "bad.lua"), LUA_ERRSYNTAX);
	EXPECT_STREQ(state.ReadValue<const char*>(-1, ""), "bad.lua:1: unexpected symbol near '+'");
	EXPECT_EQ(KIVOLuaFileLib::LoadFile(state, "/game/none.lua"), LUA_ERRFILE);
	EXPECT_STREQ(state.ReadValue<const char*>(-1, ""), "cannot open /game/none.lua: No such file or directory");
}

TEST_F(LuaFiles, NativeModulesStillLoadFromHostPaths) {
	Check(
		"local lfs = require('lfs')\n"
		"assert(type(lfs) == 'table' and type(lfs.attributes) == 'function')\n"
		"local socket = require('socket.core')\n"
		"assert(type(socket.gettime) == 'function')\n");
}

// The seeks of archive entries and the writes of host files reach into the
// C library's FILE: these are the fields as this build reads them, held
// against what the C library's own calls do with the same stream.
TEST(LuaFileHostBuffer, ReadsTheCLibrarysStreamAsItIsLaidOut) {
	using namespace KIVOLuaFileLibParts;
	FILE* file = tmpfile();
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(fputs("0123456789", file), 1);
	ASSERT_EQ(fseek(file, 0, SEEK_SET), 0);
	ASSERT_EQ(fgetc(file), '0');
	int64_t held = -1;
	int64_t ahead = -1;
	ASSERT_TRUE(HostBufferWindow(file, held, ahead));
	EXPECT_EQ(held, 10);
	EXPECT_EQ(ahead, 9);

	// pointed back into the buffer, the next read takes from there
	char rest[9];
	EXPECT_EQ(fread(rest, 1, sizeof rest, file), 9u);
	HostBufferReadFrom(file, 7);
	EXPECT_EQ(fgetc(file), '7');
	ASSERT_TRUE(HostBufferWindow(file, held, ahead));
	EXPECT_EQ(held, 10);
	EXPECT_EQ(ahead, 2);
	// and the end seen is forgotten
	EXPECT_EQ(fread(rest, 1, sizeof rest, file), 2u);
	ASSERT_TRUE(feof(file));
	HostBufferReadFrom(file, 0);
	EXPECT_FALSE(feof(file));

	// a character given back that the buffer does not hold there
	EXPECT_EQ(ungetc('x', file), 'x');
	EXPECT_FALSE(HostBufferWindow(file, held, ahead));

	// after a seek the stream knows the file's offset, and a tell reads it
	ASSERT_EQ(fseek(file, 4, SEEK_SET), 0);
	HostBufferAdvanceOffset(file, 5);
	EXPECT_EQ(ftell(file), 9);
	fclose(file);
}
