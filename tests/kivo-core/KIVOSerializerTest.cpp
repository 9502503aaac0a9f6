/*
 * Checks that Lua tables and script objects can be written out as a Lua chunk and rebuilt by
 * running that chunk. Scripts build a graph, export it, load the text with loadstring or dofile
 * and assert on the copy; what C++ has to compare is left in Lua globals, which the fixture reads
 * back as text or as object ids. The first two tests pin the exact text, the following ones cover
 * values, keys, sharing, depth and class names, and the last four cover saving to disk, including
 * saves that must fail.
 */
#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"
#include "SerializerFixtures.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOSerializer.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// A context with the saving fixture class registered; scripts check
// themselves with assert, so their output is empty when all holds.
class Serializing : public ::testing::Test {
protected:
	void SetUp() override { SavedThing::RegisterLuaType(); }

	void Check(const std::string& script) {
		EXPECT_EQ(mContext.RunCaptured(script), "") << script;
	}

	// Copies by length, so text with zero bytes in it is not cut short. A global that is neither a
	// string nor a number gives an empty string.
	std::string Global(const char* name) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_getglobal(state, name);
		size_t length = 0;
		const char* text = lua_tolstring(state, -1, &length);
		return text ? std::string(text, length) : std::string();
	}

	// The id the file uses for the value of a Lua expression.
	uintptr_t IdOf(const std::string& expression) {
		// The id is the value's address, which stays the same while the value lives because Lua's
		// collector does not move objects. The expression must therefore name something the script
		// still holds. An expression that fails to compile or run gives 0.
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		const std::string chunk = "return " + expression;
		if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) return 0;
		return reinterpret_cast<uintptr_t>(lua_topointer(state, -1));
	}

	KIVOTestContext mContext;
	TempDir mDir;
};

std::string Hex(uintptr_t id) {
	char text[32];
	// Pads to at least eight upper-case digits, while longer addresses are printed whole: 0x1a2b
	// becomes 0x00001A2B.
	snprintf(text, sizeof(text), "0x%08" PRIXPTR, id);
	return text;
}

// Lines "\t[ id ] = {},\n" (or what the maker gives) in ascending id order.
template <typename MAKE>
std::string InIdOrder(std::vector<uintptr_t> ids, MAKE make) {
	// Addresses differ from run to run, so the expected text can't fix an order in advance; it has
	// to be sorted the way the file is. The vector is taken by value, which leaves the caller's
	// list alone.
	std::sort(ids.begin(), ids.end());
	std::string text;
	for (uintptr_t id : ids) text += make(id);
	return text;
}

// The varargs in the second line let a caller pass its own deserializer to the loaded chunk; run
// without arguments, the chunk makes a new one. There is no return statement, as nothing was
// handed over.
const char* const kEmptyFile =
	"--KIVO\n"
	"serializer = ... or KIVODeserializer.new ()\n"
	"\n"
	"local function init ( objects )\n"
	"\n"
	"end\n"
	"\n"
	"--Declaring Objects\n"
	"local objects = {\n"
	"\n"
	"}\n"
	"\n"
	"init ( objects )\n";

} // namespace

TEST_F(Serializing, EmptySerializerWritesTheBareChunkThatReturnsNothing) {
	Check(
		"local text = KIVOSerializer.new():exportToString()\n"
		"saved = text\n"
		"assert(select('#', loadstring(text)()) == 0)\n");
	EXPECT_EQ(Global("saved"), kEmptyFile);
	// The same text must come from the native interface as from the script one.
	KIVOSerializer serializer;
	EXPECT_EQ(serializer.WriteToString(), kEmptyFile);
}

// A table holding itself and an instance of a class derived in Lua; the
// instance's member table points back at the table, and its native partner
// is reached only through its write hook, yet keeps its own members.
TEST_F(Serializing, CyclicGraphWithDerivedClassIsWrittenExactlyAndLoadsBack) {
	// partner, item, graph and saved are deliberately global: the C++ code below looks them up by
	// name, and being global also keeps them from being collected, so their ids stay valid.
	Check(
		"SavedThing.extend('Derived', function(interface) function interface:describe() return 'derived' end end)\n"
		"partner = SavedThing.new()\n"
		"partner.note = 'kept'\n"
		"item = Derived.new()\n"
		"item:setState(0.1, 'say \"hi\"\\n', partner)\n"
		"graph = { item }\n"
		"graph.self = graph\n"
		"item.owner = graph\n"
		"local serializer = KIVOSerializer.new()\n"
		"serializer:serialize(graph)\n"
		"saved = serializer:exportToString()\n");

	const uintptr_t graph = IdOf("graph");
	const uintptr_t item = IdOf("item");
	// An instance's own members live in the metatable of its metatable, hence the two steps. The
	// file treats that member table as one more table with an id of its own.
	const uintptr_t itemMembers = IdOf("debug.getmetatable(debug.getmetatable(item))");
	const uintptr_t partner = IdOf("partner");
	const uintptr_t partnerMembers = IdOf("debug.getmetatable(debug.getmetatable(partner))");
	char partnerPointer[32];
	// The write hook's pointer appears as a lower-case number without padding, unlike the ids made
	// by Hex. Lua reads both forms as the same number, for example 0x1a2b and 0x00001A2B, so the
	// pointer still matches the id under which the partner is registered.
	snprintf(partnerPointer, sizeof(partnerPointer), "0x%" PRIxPTR, partner);

	// Numeric keys are followed by a tab before the equals sign and string keys by a space. The
	// self reference is an ordinary lookup, which works because all tables are declared empty
	// before any is filled.
	const std::string graphInit =
		"\ttable = objects [ " + Hex(graph) + " ]\n"
		"\ttable [ 1 ]\t= objects [ " + Hex(item) + " ]\n"
		"\ttable [ \"self\" ] = objects [ " + Hex(graph) + " ]\n\n";
	const std::string membersInit =
		"\ttable = objects [ " + Hex(itemMembers) + " ]\n"
		"\ttable [ \"owner\" ] = objects [ " + Hex(graph) + " ]\n\n";
	const std::string partnerInit =
		"\ttable = objects [ " + Hex(partnerMembers) + " ]\n"
		"\ttable [ \"note\" ] = \"kept\"\n\n";
	// Member tables are sorted in among the plain tables, so the block for each id has to be
	// picked after sorting.
	const std::string initializers = InIdOrder({graph, itemMembers, partnerMembers}, [&](uintptr_t id) {
		return id == graph ? graphInit : id == itemMembers ? membersInit : partnerInit;
	});

	// entries follow Lua's traversal order, fixed for a given set of keys
	const std::string expected =
		"--KIVO\n"
		"serializer = ... or KIVODeserializer.new ()\n"
		"\n"
		"local function init ( objects )\n"
		"\n"
		"\t--Initializing Tables\n"
		"\tlocal table\n"
		"\n" +
		initializers +
		"\t--Derived\n"
		"\tserializer:initObject (\n"
		"\t\tobjects [ " + Hex(item) + " ],\n"
		"\t\tobjects [ " + Hex(itemMembers) + " ],\n"
		"\t\t{\n"
		"\t\t\t[ \"mLabel\" ] = \"say \\\"hi\\\"\\n\",\n"
		"\t\t\t[ \"mScore\" ] = 0.1,\n"
		"\t\t\t[ \"mPartner\" ] = " + partnerPointer + ",\n"
		"\t\t}\n"
		"\t)\n"
		"\n"
		"\t--SavedThing\n"
		"\tserializer:initObject (\n"
		"\t\tobjects [ " + Hex(partner) + " ],\n"
		"\t\tobjects [ " + Hex(partnerMembers) + " ],\n"
		"\t\t{\n"
		"\t\t\t[ \"mScore\" ] = 0,\n"
		"\t\t\t[ \"mLabel\" ] = \"\",\n"
		"\t\t}\n"
		"\t)\n"
		"\n"
		"end\n"
		"\n"
		"--Declaring Objects\n"
		"local objects = {\n"
		"\n"
		"\t--Declaring Tables\n" +
		InIdOrder({graph, itemMembers, partnerMembers}, [](uintptr_t id) { return "\t[ " + Hex(id) + " ] = {},\n"; }) +
		"\n"
		"\t--Declaring Instances\n" +
		InIdOrder({item, partner}, [&](uintptr_t id) {
			// Each instance is created by its class and registered under its old id, before init
			// fills in any state. That lets objects refer to each other whatever their order in
			// the file.
			return "\t[ " + Hex(id) + " ] = serializer:registerObjectID ( " + (id == item ? "Derived" : "SavedThing") + ".new (), " + Hex(id) + " ),\n";
		}) +
		"\n"
		"}\n"
		"\n"
		"init ( objects )\n"
		"\n"
		"--Returning Tables\n"
		"return objects [ " + Hex(graph) + " ]\n";
	EXPECT_EQ(Global("saved"), expected);

	// Each inequality check proves that loading built a new object and did not hand back the one
	// still held in the globals. The partner, reached only through the hook, must come back with
	// its note as well.
	Check(
		"local loaded = loadstring(saved)()\n"
		"assert(loaded ~= graph and loaded.self == loaded)\n"
		"local copy = loaded[1]\n"
		"assert(copy ~= item and copy:getClassName() == 'Derived' and copy:describe() == 'derived')\n"
		"assert(copy.owner == loaded)\n"
		"local score, label, other = copy:getState()\n"
		"assert(score == 0.1 and label == 'say \"hi\"\\n')\n"
		"assert(other ~= partner and other:getClassName() == 'SavedThing' and other.note == 'kept')\n"
		"local otherScore, otherLabel, none = other:getState()\n"
		"assert(otherScore == 0 and otherLabel == '' and none == nil)\n");
}

TEST_F(Serializing, StringsOfEveryByteValueRoundTripAsKeysAndValues) {
	// The search for control bytes lets only tab and newline through. The value under the
	// backslash key has byte 12 directly before the digit 3: a short escape \12 followed by 3
	// would be read as \123, a different character. Five entries have string values; the nested
	// table is compared separately.
	Check(
		"local bytes = {} for b = 0, 255 do bytes[#bytes + 1] = string.char(b) end\n"
		"local all = table.concat(bytes)\n"
		"pwned = false\n"
		"local data = { [all] = all, ['\\0'] = 'nul\\0inside', ['a\"] = 1 pwned = true --'] = '\"] pwned = true --',\n"
		"  ['\\\\'] = '\\r\\n\\\\\\0123', [''] = '', nested = { 'x\\n]] pwned = true --' } }\n"
		"local text = KIVOSerializer.serializeToString(data)\n"
		"assert(not text:find('[%z\\1-\\8\\11-\\31\\127]'), 'raw control bytes in the file')\n"
		"local copy = loadstring(text)()\n"
		"assert(not pwned, 'saved text ran as code')\n"
		"local count = 0\n"
		"for k, v in pairs(data) do\n"
		"  if type(v) == 'string' then assert(copy[k] == v, k) count = count + 1 end\n"
		"end\n"
		"assert(count == 5 and copy.nested[1] == data.nested[1])\n"
		"assert(copy[all] == all and #all == 256)\n");
}

TEST_F(Serializing, NumbersRoundTripExactlyIncludingInfinitiesAndNaN) {
	// NaN is the one value unequal to itself, which is how the loops recognise it, and it is
	// skipped as a key because Lua refuses it. Comparing 1/a with 1/b tells -0 from 0, which are
	// otherwise equal; as keys they share one slot, so index 7 replaces 6. Infinities and NaN have
	// no literal in Lua and are written as divisions.
	Check(
		"local values = { 0.1, 1e308, 1/0, -1/0, 0/0, -0.0, 0, 1/3, 2^53 + 2, 4.9e-324, -123456789.125, 1e-7, 12 }\n"
		"local data = { list = {}, keys = {} }\n"
		"for i, v in ipairs(values) do data.list[i] = v end\n"
		"data.list[5] = 0/0 data.list[6] = -1/(1/0)\n"
		"for i = 1, 13 do if data.list[i] == data.list[i] then data.keys[data.list[i]] = i end end\n"
		"local text = KIVOSerializer.serializeToString(data)\n"
		"local copy = loadstring(text)()\n"
		"for i = 1, 13 do\n"
		"  local a, b = data.list[i], copy.list[i]\n"
		"  if a ~= a then assert(b ~= b, 'nan at ' .. i)\n"
		"  else assert(a == b and 1/a == 1/b, string.format('%d: %.17g became %.17g', i, a, tostring(b) and b or 0)) end\n"
		"end\n"
		"for k, i in pairs(data.keys) do assert(copy.keys[k] == i, k) end\n"
		"assert(copy.keys[1/0] == 3 and copy.keys[-1/0] == 4)\n"
		"assert(text:find('%[ 1 %]\\t= 0.1\\n') and text:find('= 1e%+308\\n') and text:find('= %(1/0%)\\n'))\n"
		"assert(text:find('= %(%-1/0%)\\n') and text:find('= %(0/0%)\\n') and text:find('%[ 13 %]\\t= 12\\n'))\n");
}

TEST_F(Serializing, SharedTablesAreDeclaredOnceAndReturnedInCallOrder) {
	// The two tables refer to each other and one is handed over twice, yet only two declarations
	// may appear. The return list still has three entries, a, b and a again, and the number handed
	// over next must not add a fourth.
	Check(
		"local a, b = { name = 'a' }, { name = 'b' }\n"
		"a.other = b b.other = a\n"
		"local serializer = KIVOSerializer.new()\n"
		"serializer:serialize(a) serializer:serialize(b) serializer:serialize(a)\n"
		"serializer:serialize(5) serializer:serialize('text') serializer:serialize(print)\n"
		"local text = serializer:exportToString()\n"
		"local _, declared = text:gsub('%] = {},', '')\n"
		"assert(declared == 2, text)\n"
		"local x, y, z, extra = loadstring(text)()\n"
		"assert(x.name == 'a' and y.name == 'b' and z == x and extra == nil)\n"
		"assert(x.other == y and y.other == x)\n");
}

// Values and keys the file cannot hold are left out, so it always loads.
TEST_F(Serializing, EntriesWithoutALoadableFormAreLeftOut) {
	// The text searches cover only some of the entries; the final count of 1 also rules out the
	// coroutine. A value with no loadable form, handed over directly, gives a chunk that returns
	// nothing.
	Check(
		"local data = { keep = 1, fn = print, co = coroutine.create(function() end), file = io.stdout,\n"
		"  [true] = 'boolean key', [{}] = 'table key', [print] = 'function key', light = nil }\n"
		"local text = KIVOSerializer.serializeToString(data)\n"
		"assert(not text:find('key') and not text:find('fn') and not text:find('file'), text)\n"
		"local copy = loadstring(text)()\n"
		"local count = 0 for k in pairs(copy) do count = count + 1 end\n"
		"assert(copy.keep == 1 and count == 1)\n"
		"assert(select('#', loadstring(KIVOSerializer.serializeToString(io.stdout))()) == 0)\n");
}

// A singleton cannot be made with new: a file naming one would not load.
TEST_F(Serializing, SingletonsReachedThroughAProxyAreLeftOut) {
	TestSingleton::RegisterLuaType();
	// S sits at index 1, under a name and inside a nested table. The nested table itself can be
	// written, so it must come back, but empty.
	Check(
		"TestSingleton.extend('S')\n"
		"local text = KIVOSerializer.serializeToString({ keep = 1, S, single = S, [2] = { S } })\n"
		"assert(not text:find('S.new'), text)\n"
		"local copy = loadstring(text)()\n"
		"assert(copy.keep == 1 and copy.single == nil and copy[1] == nil and next(copy[2]) == nil)\n"
		"assert(select('#', loadstring(KIVOSerializer.serializeToString(S))()) == 0)\n");
}

// Each walk stops at a fixed depth, and writing walks on from where the
// last one stopped.
TEST_F(Serializing, DeeplyNestedTablesRoundTrip) {
	// Builds and measures the chain with loops, so the script's own call depth plays no part. The
	// last table reached in the copy must carry 3000.
	Check(
		"local root = {} local at = root\n"
		"for i = 1, 3000 do at.next = { depth = i } at = at.next end\n"
		"local copy = loadstring(KIVOSerializer.serializeToString(root))()\n"
		"local depth = 0 at = copy while at.next do at = at.next depth = at.depth end\n"
		"assert(depth == 3000, depth)\n");
}

// Tables and objects added to a handed-over table before the export are
// written as well, not left as dangling ids.
TEST_F(Serializing, ChangesMadeAfterSerializeAreWritten) {
	// data is still empty when it is handed over, so everything checked in the copy, the object's
	// state included, has to be found during the export.
	Check(
		"local data = {}\n"
		"local serializer = KIVOSerializer.new()\n"
		"serializer:serialize(data)\n"
		"data.later = { deep = { 'x' } }\n"
		"data.thing = SavedThing.new()\n"
		"data.thing:setState(2, 'late', nil)\n"
		"local copy = loadstring(serializer:exportToString())()\n"
		"assert(copy.later.deep[1] == 'x' and select(2, copy.thing:getState()) == 'late')\n");
}

// Exporting twice repeats the declarations but not the object blocks,
// whose pending list the first export consumed.
TEST_F(Serializing, SecondExportHasNoObjectInitializers) {
	// Lua evaluates the two calls from left to right, so first holds the first export. gsub's
	// second result is its replacement count, which shows that the object is still declared
	// exactly once in the second text.
	Check(
		"local thing = SavedThing.new() thing:setState(1, 'one', nil)\n"
		"local serializer = KIVOSerializer.new()\n"
		"serializer:serialize({ thing })\n"
		"local first, second = serializer:exportToString(), serializer:exportToString()\n"
		"assert(first:find('initObject') and not second:find('initObject'))\n"
		"assert(select(2, second:gsub('registerObjectID', '')) == 1)\n");
}

// Classes derived under names that are not Lua names are re-created
// through _G; the name never becomes code.
TEST_F(Serializing, ClassNamesThatAreNotLuaNamesAreQuoted) {
	// Pasted into the chunk unquoted, the line break in the first name would turn its second half
	// into a statement that sets pwned. The second name is a keyword, so _G.end would not compile.
	// The find is a plain one because brackets are special in Lua patterns.
	Check(
		"pwned = false\n"
		"SavedThing.extend('odd name\\npwned = true --')\n"
		"SavedThing.extend('end')\n"
		"local odd, keyword = _G['odd name\\npwned = true --'].new(), _G['end'].new()\n"
		"local text = KIVOSerializer.serializeToString({ odd, keyword })\n"
		"assert(text:find('_G [ \"end\" ].new ()', 1, true), text)\n"
		"local copy = loadstring(text)()\n"
		"assert(not pwned)\n"
		"assert(copy[1]:getClassName() == 'odd name\\npwned = true --' and copy[2]:getClassName() == 'end')\n");
}

TEST_F(Serializing, SavesToFileAndLoadsWithDofile) {
	const std::string path = mDir.Path() + "saves/slot.lua";
	// The second save replaces the first under the same path. Calls with a wrong argument type
	// return no value at all, not false, and must leave the file alone, which the last dofile
	// confirms. No .part file may remain after a successful save.
	Check(
		"local path = '" + path + "'\n"
		"local thing = SavedThing.new() thing:setState(3, 'three', nil)\n"
		"local serializer = KIVOSerializer.new()\n"
		"serializer:serialize({ thing, 'x' })\n"
		"assert(serializer:exportToFile(path) == true)\n"
		"local copy = dofile(path)\n"
		"assert(copy[2] == 'x' and select(2, copy[1]:getState()) == 'three')\n"
		"assert(KIVOSerializer.serializeToFile(path, { replaced = true }) == true)\n"
		"assert(dofile(path).replaced)\n"
		"assert(select('#', KIVOSerializer.serializeToFile(path, 5)) == 0)\n"
		"assert(select('#', KIVOSerializer.serializeToFile(5, {})) == 0)\n"
		"assert(io.open(path .. '.part') == nil)\n"
		"assert(dofile(path).replaced)\n");
	// a name with a zero byte in it names no file: refused, and said so
	EXPECT_EQ(mContext.RunCapturedErrors("local path = '" + path + "'\n"
		"assert(KIVOSerializer.new():exportToFile(path .. '\\0.txt') == false and io.open(path .. '.txt') == nil)\n"),
		"KIVOSerializer: could not save (no usable file name): No such file or directory\n");
}

// The new text is written beside the old save and renamed over it only
// when complete: a write that fails leaves the old save whole.
TEST_F(Serializing, FailedSaveKeepsThePreviousFile) {
	const std::string path = mDir.Path() + "slot.lua";
	Check(
		"assert(KIVOSerializer.serializeToFile('" + path + "', { old = true }) == true)\n");
	const std::string before = ReadHostFile(path);
	// Guards the comparison at the end: if the first save were unreadable, two equally useless
	// reads could match and prove nothing.
	ASSERT_NE(before.find("old"), std::string::npos);

	// files may grow no larger than this from here on
	signal(SIGXFSZ, SIG_IGN);
	// With SIGXFSZ ignored, a write past the limit returns an error; by default the signal would
	// end the process. The hard limit is lowered too, so an unprivileged process cannot raise it
	// again. Both saves carry 100000 characters against 4096 bytes.
	struct rlimit limit = {4096, 4096};
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	// each failure says which file and why
	EXPECT_EQ(mContext.RunCapturedErrors(
		"local serializer = KIVOSerializer.new()\n"
		"serializer:serialize({ big = string.rep('x', 100000) })\n"
		"assert(serializer:exportToFile('" + path + "') == false)\n"
		"assert(KIVOSerializer.serializeToFile('" + path + "', { big = string.rep('y', 100000) }) == false)\n"
		"assert(io.open('" + path + ".part') == nil)\n"),
		"KIVOSerializer: could not save " + path + ": File too large\n"
		"KIVOSerializer: could not save " + path + ": File too large\n");
	EXPECT_EQ(ReadHostFile(path), before);
}

// A save is a replacement of the file as it stood: a private save stays
// private, and a link to the save stays a link.
TEST_F(Serializing, SavingKeepsTheModeAndWritesThroughALink) {
	const std::string path = mDir.Write("slot.lua", "return 1");
	chmod(path.c_str(), 0600);
	const std::string link = mDir.Path() + "current.lua";
	// The target is relative and resolves from the link's own folder, so it names the file written
	// above.
	ASSERT_EQ(symlink("slot.lua", link.c_str()), 0);
	Check("assert(KIVOSerializer.serializeToFile('" + link + "', { saved = true }) == true)\n"
		  "assert(dofile('" + path + "').saved)\n");
	struct stat info;
	// lstat examines the link itself. A rename over the link's path would have left a regular file
	// there.
	ASSERT_EQ(lstat(link.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	// The mask drops the file type bits and leaves the permissions, which must be carried over to
	// the replacement file.
	EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Serializing, SaveIntoAMountedArchiveFails) {
	const std::string archive = mDir.Write("game.zip", ZipBuilder().Add("save.lua", "return 1").Build());
	// Mount returns 0 on success. The archive's contents appear under /game, where the script can
	// read save.lua but the save must be refused; the dofile afterwards still gets the 1 packed
	// into the archive.
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/game", archive.c_str()), 0);
	EXPECT_EQ(mContext.RunCapturedErrors(
		"assert(KIVOSerializer.serializeToFile('/game/save.lua', {}) == false)\n"
		"assert(dofile('/game/save.lua') == 1)\n"),
		"KIVOSerializer: could not save /game/save.lua: Read-only file system\n");
}
