#include "KIVOTestContext.h"
#include "SerializerFixtures.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOSerializer.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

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

	std::string Global(const char* name) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		lua_getglobal(state, name);
		size_t length = 0;
		const char* text = lua_tolstring(state, -1, &length);
		return text ? std::string(text, length) : std::string();
	}

	// The id the file uses for the value of a Lua expression.
	uintptr_t IdOf(const std::string& expression) {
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
	snprintf(text, sizeof(text), "0x%08" PRIXPTR, id);
	return text;
}

// Lines "\t[ id ] = {},\n" (or what the maker gives) in ascending id order.
template <typename MAKE>
std::string InIdOrder(std::vector<uintptr_t> ids, MAKE make) {
	std::sort(ids.begin(), ids.end());
	std::string text;
	for (uintptr_t id : ids) text += make(id);
	return text;
}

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
	KIVOSerializer serializer;
	EXPECT_EQ(serializer.WriteToString(), kEmptyFile);
}

// A table holding itself and an instance of a class derived in Lua; the
// instance's member table points back at the table, and its native partner
// is reached only through its write hook.
TEST_F(Serializing, CyclicGraphWithDerivedClassIsWrittenExactlyAndLoadsBack) {
	Check(
		"SavedThing.extend('Derived', function(interface) function interface:describe() return 'derived' end end)\n"
		"partner = SavedThing.new()\n"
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
	const uintptr_t itemMembers = IdOf("debug.getmetatable(debug.getmetatable(item))");
	const uintptr_t partner = IdOf("partner");
	const uintptr_t partnerMembers = IdOf("debug.getmetatable(debug.getmetatable(partner))");
	char partnerPointer[32];
	snprintf(partnerPointer, sizeof(partnerPointer), "0x%" PRIxPTR, partner);

	const std::string graphInit =
		"\ttable = objects [ " + Hex(graph) + " ]\n"
		"\ttable [ 1 ]\t= objects [ " + Hex(item) + " ]\n"
		"\ttable [ \"self\" ] = objects [ " + Hex(graph) + " ]\n\n";
	const std::string membersInit =
		"\ttable = objects [ " + Hex(itemMembers) + " ]\n"
		"\ttable [ \"owner\" ] = objects [ " + Hex(graph) + " ]\n\n";
	const std::string initializers = graph < itemMembers ? graphInit + membersInit : membersInit + graphInit;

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

	Check(
		"local loaded = loadstring(saved)()\n"
		"assert(loaded ~= graph and loaded.self == loaded)\n"
		"local copy = loaded[1]\n"
		"assert(copy ~= item and copy:getClassName() == 'Derived' and copy:describe() == 'derived')\n"
		"assert(copy.owner == loaded)\n"
		"local score, label, other = copy:getState()\n"
		"assert(score == 0.1 and label == 'say \"hi\"\\n')\n"
		"assert(other ~= partner and other:getClassName() == 'SavedThing')\n"
		"local otherScore, otherLabel, none = other:getState()\n"
		"assert(otherScore == 0 and otherLabel == '' and none == nil)\n");
}
