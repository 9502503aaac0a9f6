/*
 * Checks how saved objects are rebuilt: ids are registered for objects, and initObject then fills
 * an object from a member table whose references are such ids. Most steps run as Lua scripts that
 * assert for themselves, while C++ looks at the same objects through globals the scripts leave
 * behind. The last test closes the loop by running text made by KIVOSerializer as a Lua chunk.
 */
#include "KIVOTestContext.h"
#include "ScriptClassFixtures.h"
#include "SerializerFixtures.h"

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOLuaRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Deserializing : public ::testing::Test {
protected:
	void SetUp() override {
		// The fixture's context already exists here, as members are constructed before SetUp runs.
		// The read count is static and outlives a context, so it is set back to 0 for each test.
		SavedThing::RegisterLuaType();
		SavedThing::sReads = 0;
	}

	void Check(const std::string& script) {
		// The scripts print nothing when they succeed, so an assert that fails shows up as error
		// text in the output.
		EXPECT_EQ(mContext.RunCaptured(script), "") << script;
	}

	KIVOTestContext mContext;
};

} // namespace

// Ids come back from a file as numbers; hooks may hold them as light
// userdata. Both name the same entry, and the last registration wins.
TEST_F(Deserializing, RegisteredIdsResolveAsNumbersOrLightUserdata) {
	// The long id needs 47 bits, which a Lua number, a double, still holds exactly. io.stdout is a
	// userdata but no engine object: registering it hands it back, yet its id resolves to null
	// below.
	Check(
		"reader = KIVODeserializer.new()\n"
		"first, second = SavedThing.new(), SavedThing.new()\n"
		"assert(reader:registerObjectID(first, 0x6040000092F8) == first)\n"
		"assert(reader:registerObjectID(io.stdout, 0x10) == io.stdout)\n");
	KIVODeserializer* reader = GlobalObject<KIVODeserializer>("reader");
	ASSERT_NE(reader, nullptr);
	SavedThing* first = GlobalObject<SavedThing>("first");
	EXPECT_EQ(reader->MemberIDToObject<SavedThing>(0x6040000092F8), first);
	// The id is known, but a lookup for a class the object does not have gives null.
	EXPECT_EQ(reader->MemberIDToObject<KIVODeserializer>(0x6040000092F8), nullptr);
	EXPECT_EQ(reader->MemberIDToObject(0x10), nullptr);
	EXPECT_EQ(reader->MemberIDToObject(0), nullptr);

	// A script cannot make a light userdata, so this call is built by hand. lua_insert moves the
	// method below the reader, leaving method, reader, second, id: one function and its three
	// arguments.
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "reader");
	lua_getfield(state, -1, "registerObjectID");
	lua_insert(state, -2);
	lua_getglobal(state, "second");
	lua_pushlightuserdata(state, reinterpret_cast<void*>(uintptr_t {0x6040000092F8}));
	ASSERT_EQ(state.ProtectedCall(3, 1), 0);
	EXPECT_EQ(reader->MemberIDToObject<SavedThing>(0x6040000092F8), GlobalObject<SavedThing>("second"));
}

TEST_F(Deserializing, InitObjectRestoresMembersThenRunsTheReadHook) {
	// A nil second argument keeps the fields the thing has, so kept survives. A table replaces
	// them, so kept is gone while the class methods still work. Id 78 was never registered, so the
	// partner becomes nil.
	Check(
		"local reader = KIVODeserializer.new()\n"
		"local partner, thing = SavedThing.new(), SavedThing.new()\n"
		"reader:registerObjectID(partner, 77)\n"
		"thing.kept = 'yes'\n"
		"reader:initObject(thing, nil, { mScore = 5, mLabel = 'five', mPartner = 77 })\n"
		"local score, label, other = thing:getState()\n"
		"assert(thing.kept == 'yes' and score == 5 and label == 'five' and other == partner)\n"
		"reader:initObject(thing, { restored = true }, { mPartner = 78 })\n"
		"assert(thing.kept == nil and thing.restored and select(3, thing:getState()) == nil)\n"
		"assert(thing:getClassName() == 'SavedThing')\n");
	EXPECT_EQ(SavedThing::sReads, 2);
}

// The deserializer holds no reference: an id whose object was collected
// since it was registered names nothing.
TEST_F(Deserializing, IdOfACollectedObjectResolvesToNothing) {
	Check(
		"local reader = KIVODeserializer.new()\n"
		"reader:registerObjectID(SavedThing.new(), 5)\n"
		"collectgarbage() collectgarbage()\n"
		"local thing = SavedThing.new()\n"
		"reader:initObject(thing, nil, { mPartner = 5 })\n"
		"assert(select(3, thing:getState()) == nil)\n");
}

TEST_F(Deserializing, MismatchedArgumentsAreReportedAndIgnored) {
	TestSingleton::RegisterLuaType();
	// The first initObject lacks its member table, the second gets a plain table as the object,
	// and the third gets a class extended from a singleton. None may reach the read hook or set a
	// field. The final 0 shows that a refused registerObjectID returns no values at all.
	const std::string output = mContext.RunCaptured(
		"local reader = KIVODeserializer.new()\n"
		"local thing = SavedThing.new()\n"
		"reader:initObject(thing, nil)\n"
		"reader:initObject({}, nil, {})\n"
		"TestSingleton.extend('S') reader:initObject(S, { field = 1 }, {}) assert(S.field == nil)\n"
		"print(select('#', reader:registerObjectID(5, 1)))\n");
	EXPECT_EQ(SavedThing::sReads, 0);
	EXPECT_NE(output.find("test:3: Param type mismatch at position 3: expected a 'table'"), std::string::npos) << output;
	EXPECT_NE(output.find("\n0\n"), std::string::npos) << output;
}

// A file run with a deserializer of the caller's uses it; without one it
// makes its own.
TEST_F(Deserializing, FileUsesTheDeserializerItIsGiven) {
	// The serialized text takes the deserializer as its first argument and leaves the one it used
	// in the global serializer. The same thing is listed twice and must come back as one object,
	// not as two equal copies.
	Check(
		"local thing = SavedThing.new() thing:setState(1, 'one', SavedThing.new())\n"
		"local text = KIVOSerializer.serializeToString({ thing, thing })\n"
		"reader = KIVODeserializer.new()\n"
		"local copy = loadstring(text)(reader)\n"
		"assert(serializer == reader and copy[1] == copy[2])\n"
		"assert(select(3, copy[1]:getState()):getClassName() == 'SavedThing')\n"
		"loadstring(text)()\n"
		"assert(serializer ~= reader and serializer:getClassName() == 'KIVODeserializer')\n");
}
