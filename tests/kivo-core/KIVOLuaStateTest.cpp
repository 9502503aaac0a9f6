/*
 * Tests the wrapper around a Lua state: typed reads and writes, table fields, protected calls,
 * scopes, compound values and the check that a userdata really comes from the engine. The BareLua
 * tests work on the plain state L, the LuaState tests on a state of the runtime. Two rules run
 * through the checks: a read that does not fit gives the caller's fallback, and the stack is left
 * at a known height, which is why TopIndex is compared so often.
 */
#include "KIVOTestContext.h"
#include "LuaStateFixtures.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// The primary answer is false; the specialization below wins when a Push call with a T compiles,
// so an overload that rejects T shows as false instead of a build error.
template <typename T, typename = void>
struct IsPushable : std::false_type {};
template <typename T>
struct IsPushable<T, std::void_t<decltype(std::declval<const KIVOLuaState&>().Push(std::declval<T>()))>> : std::true_type {};

// A const pointer converts to bool: such a push would quietly give a boolean.
static_assert(!IsPushable<const KIVOLuaObject*>::value);
static_assert(!IsPushable<const void*>::value);
static_assert(!IsPushable<const unsigned char*>::value);
static_assert(IsPushable<KIVOLuaObject*>::value && IsPushable<void*>::value && IsPushable<const char*>::value);

} // namespace

TEST_F(BareLua, ReadsExactTypesOrNumericStringsAndConvertsNumbersWithoutUndefinedBehaviour) {
	KIVOLuaState state(L);
	struct Case {
		const char* expression;
		int32_t asInt32;
		uint32_t asUInt32;
		uint8_t asUInt8;
		int16_t asInt16;
	};
	// Signed 32-bit reads drop the fraction and clamp, and narrower types keep the low bits of
	// that: 300 - 256 = 44, 40000 - 65536 = -25536, and 1e300 clamps to INT32_MAX, whose low byte
	// is 255. Unsigned 32-bit reads clamp too, with 0 for negatives. NaN gives 0, and 7 or -7
	// marks a fallback.
	const Case cases[] = {
		{"12", 12, 12u, 12, 12},
		{"'12'", 12, 12u, 12, 12},       // a numeric string, as Lua's own functions read it
		{"' 0x1F '", 31, 31u, 31, 31},
		{"'-1e300'", INT32_MIN, 0u, 0, 0},
		{"'12 apples'", -7, 7u, 7, -7},
		{"2.9", 2, 2u, 2, 2},
		{"-2.9", -2, 0u, 254, -2},
		{"300", 300, 300u, 44, 300},
		{"-1", -1, 0u, 255, -1},
		{"40000", 40000, 40000u, 64, -25536},
		{"0/0", 0, 0u, 0, 0},            // NaN
		{"1e300", INT32_MAX, UINT32_MAX, 255, -1},
		{"-1e300", INT32_MIN, 0u, 0, 0},
		{"true", -7, 7u, 7, -7},
		{"nil", -7, 7u, 7, -7},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.expression);
		PushExpression(c.expression);
		EXPECT_EQ(state.ReadValue<int32_t>(-1, -7), c.asInt32);
		EXPECT_EQ(state.ReadValue<uint32_t>(-1, 7u), c.asUInt32);
		EXPECT_EQ(state.ReadValue<uint8_t>(-1, 7), c.asUInt8);
		EXPECT_EQ(state.ReadValue<int16_t>(-1, -7), c.asInt16);
		lua_pop(L, 1);
	}

	PushExpression("12");
	// A number does not pass as a string, though lua_tostring would convert it in place.
	EXPECT_STREQ(state.ReadValue<const char*>(-1, "fallback"), "fallback");
	EXPECT_EQ(state.ReadValue<uint64_t>(-1, 0u), 12u);
	EXPECT_FLOAT_EQ(state.ReadValue<float>(-1, 0.0f), 12.0f);
	PushExpression("0");
	EXPECT_TRUE(state.ReadValue<bool>(-1, true)); // a number is not a boolean
	PushExpression("-5");
	EXPECT_EQ(state.ReadValue<uint64_t>(-1, 9u), 0u);
	PushExpression("1e300");
	// 1e300 is beyond the range of a float, so narrowing gives infinity where a double keeps the
	// value.
	EXPECT_TRUE(std::isinf(state.ReadValue<float>(-1, 0.0f)));
	EXPECT_EQ(state.ReadValue<double>(-1, 0.0), 1e300);
	EXPECT_EQ(state.ReadValue<int32_t>(10, 3), 3); // beyond the top
}

TEST_F(BareLua, PointerSizedValuesTravelAsLightUserdataOnly) {
	KIVOLuaState state(L);
	const KIVOUintPtr fallback = static_cast<KIVOUintPtr>(1);
	state.Push(4096u);
	// A plain number is refused, so an integer can't turn into an address.
	EXPECT_EQ(state.ReadValue<KIVOUintPtr>(-1, fallback), fallback);
	// Too many significant bits for a double's 53: as a Lua number this value would be rounded.
	const KIVOUintPtr value = static_cast<KIVOUintPtr>(0xFEDCBA9876543210u);
	state.Push(value);
	EXPECT_EQ(lua_type(L, -1), LUA_TLIGHTUSERDATA);
	EXPECT_EQ(state.ReadValue<KIVOUintPtr>(-1, fallback), value);

	// 2^53 + 1 has no double of its own and is rounded to the even neighbour, 2^53.
	state.Push(static_cast<uint64_t>((1ull << 53) + 1));
	EXPECT_EQ(lua_tonumber(L, -1), 9007199254740992.0);
}

TEST_F(BareLua, PointerUserdataReadsBackOnlyWhenTheEngineMadeIt) {
	KIVOLuaState state(L);
	int marker = 0;

	state.PushPtrUserData(&marker);
	EXPECT_EQ(state.ReadPtrUserData(-1), &marker);

	// a C module's userdata of the same size
	void** foreign = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
	*foreign = &marker;
	EXPECT_EQ(state.ReadPtrUserData(-1), nullptr);

	// an open file of the io library holds a pointer too
	PushExpression("io.stdout");
	ASSERT_EQ(lua_type(L, -1), LUA_TUSERDATA);
	EXPECT_EQ(state.ReadPtrUserData(-1), nullptr);

	state.Push(static_cast<void*>(&marker));
	EXPECT_EQ(state.ReadPtrUserData(-1), nullptr);
}

TEST_F(BareLua, FieldReadsNeverRaise) {
	KIVOLuaState state(L);
	// The checks run inside a C function called through lua_pcall, so a raise that slips out of a
	// read shows as a nonzero result instead of a panic.
	lua_pushcfunction(L, [](lua_State* inner) -> int {
		KIVOLuaState reader(inner);
		reader.Push(3.0);
		EXPECT_EQ(reader.GetField<int32_t>(-1, "x", 9), 9);
		EXPECT_EQ(reader.GetField<int32_t>(-1, 1, 9), 9);
		EXPECT_FALSE(reader.PushFieldOfType(-1, "x", LUA_TNIL + 100));

		// an __index that raises, read outside any protected call of ours
		luaL_dostring(inner, "return setmetatable({}, { __index = function() error('no fields here') end })");
		testing::internal::CaptureStdout();
		// The error raised by __index is printed as a report, and the caller just gets its
		// fallback.
		EXPECT_EQ(reader.GetField<int32_t>(-1, "x", 9), 9);
		const std::string report = testing::internal::GetCapturedStdout();
		EXPECT_NE(report.find("no fields here"), std::string::npos);

		luaL_dostring(inner, "return io.stdout");
		EXPECT_EQ(reader.GetField<int32_t>(-1, "x", 9), 9);
		EXPECT_EQ(reader.ReadStringField(-1, "x", "none"), "none");
		return 0;
	});
	EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);

	PushExpression("{ a = 1.5, n = 'text', [2] = 7 }");
	EXPECT_EQ(state.GetField<float>(-1, "a", 0.0f), 1.5f);
	EXPECT_EQ(state.GetField<int32_t>(-1, 2, 0), 7);
	EXPECT_EQ(state.ReadStringField(-1, "n", "none"), "text");
	EXPECT_EQ(state.ReadStringField(-1, "a", "none"), "none");
	EXPECT_EQ(state.TopIndex(), 1);

	// pseudo-indices name their tables, not stack slots
	state.SetField(LUA_GLOBALSINDEX, "answer", 42);
	EXPECT_EQ(state.GetField<int32_t>(LUA_GLOBALSINDEX, "answer", 0), 42);
	lua_getglobal(L, "answer");
	EXPECT_EQ(state.ReadValue<int32_t>(-1, 0), 42);
	state.Drop(1);
	EXPECT_EQ(state.TopIndex(), 1);
}

TEST_F(BareLua, FieldWritesNeverRaise) {
	// outside any protected call: a raise here would end the process
	KIVOLuaState state(L);
	PushExpression("io.stdout");
	testing::internal::CaptureStdout();
	// An io file has no __newindex, so a plain lua_setfield here would raise.
	state.SetField(-1, "x", 1);
	PushExpression("setmetatable({}, { __newindex = function() error('read only') end })");
	state.SetField(-1, "x", 2);
	const std::string report = testing::internal::GetCapturedStdout();
	EXPECT_NE(report.find("read only"), std::string::npos);
	EXPECT_EQ(state.TopIndex(), 2);

	// a metatable that lets the write through still sees it
	PushExpression("setmetatable({}, { __newindex = function(t, k, v) rawset(t, k, v * 10) end })");
	state.SetField(-1, "x", 3);
	// 30 rather than 3 shows that the write goes through __newindex and is not a raw one.
	EXPECT_EQ(state.GetField<int32_t>(-1, "x", 0), 30);
	PushExpression("{}");
	state.SetField(-1, "name", "text");
	EXPECT_EQ(state.ReadStringField(-1, "name", ""), "text");
	EXPECT_EQ(state.TopIndex(), 4);
}

TEST_F(BareLua, TableWalkAndCopy) {
	KIVOLuaState state(L);
	PushExpression("{}");
	int top = state.TopIndex();
	int walk = state.BeginTableWalk(-1);
	// A step that finds no pair also clears what the walk keeps on the stack, so no cleanup
	// follows the loop.
	EXPECT_FALSE(state.StepTableWalk(walk));
	EXPECT_EQ(state.TopIndex(), top);

	PushExpression("setmetatable({ a = 1, b = 2, 3 }, { tag = 'meta' })");
	top = state.TopIndex();
	state.PushTableCopy(-1);
	ASSERT_EQ(state.TopIndex(), top + 1);
	EXPECT_FALSE(lua_rawequal(L, -1, -2));
	lua_getmetatable(L, -1);
	// The copy's metatable is already pushed, which puts the original at -3.
	lua_getmetatable(L, -3);
	EXPECT_TRUE(lua_rawequal(L, -1, -2));
	lua_pop(L, 2);
	int pairs = 0;
	walk = state.BeginTableWalk(-1);
	while (state.StepTableWalk(walk)) {
		++pairs;
		// A step leaves the value on top and its key at -3. Looked up raw in the original, at the
		// absolute index top, that key must give an equal value.
		lua_pushvalue(L, -3);
		lua_rawget(L, top);
		EXPECT_TRUE(lua_equal(L, -1, -2));
		lua_pop(L, 1);
	}
	EXPECT_EQ(pairs, 3);

	state.Push(5.0);
	top = state.TopIndex();
	// Copying what is no table still pushes one value, a nil.
	state.PushTableCopy(-1);
	EXPECT_EQ(state.TopIndex(), top + 1);
	EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(BareLua, ScopedStateRestoresTheTopItFound) {
	KIVOLuaState state(L);
	state.Push(1.0);
	{
		KIVOScopedLuaState scoped(state);
		for (int i = 0; i < 5; ++i) scoped.Push(static_cast<double>(i));
	}
	EXPECT_EQ(state.TopIndex(), 1);
	{
		// A scope around a default-built state must end quietly. The extra parentheses keep this
		// from being read as a function declaration.
		KIVOScopedLuaState scoped((KIVOLuaState()));
	}
}

TEST(LuaState, ProtectedCallLeavesTheStackBelowTheFunction) {
	KIVOTestContext context;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push(true);
	const int below = state.TopIndex();
	luaL_loadstring(state, "local a = ... error('bad ' .. a)");
	state.Push("argument");
	testing::internal::CaptureStdout();
	EXPECT_NE(state.ProtectedCall(1, 2), 0);
	const std::string report = testing::internal::GetCapturedStdout();
	// Failure removes the function, its argument and the error, and pushes none of the 2 results
	// asked for.
	EXPECT_EQ(state.TopIndex(), below);
	EXPECT_NE(report.find("bad argument"), std::string::npos);
	EXPECT_NE(report.find("stack traceback:"), std::string::npos);

	luaL_loadstring(state, "return 1, 2");
	EXPECT_EQ(state.ProtectedCall(0, 2), 0);
	EXPECT_EQ(state.TopIndex(), below + 2);
}

TEST(LuaState, RunChunkCompilesThroughLoadstring) {
	KIVOTestContext context;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	const std::string chunk = "local a, b = ... return a + b";
	// The arguments go on the stack before the chunk, and 2 + 3 comes back as the one result.
	state.Push(2.0);
	state.Push(3.0);
	EXPECT_EQ(state.RunChunk(chunk.data(), chunk.size(), 2, 1), 0);
	EXPECT_EQ(state.ReadValue<int32_t>(-1, 0), 5);

	testing::internal::CaptureStdout();
	const std::string broken = "return +";
	EXPECT_NE(state.RunChunk(broken.data(), broken.size(), 0, 0), 0);
	const std::string report = testing::internal::GetCapturedStdout();
	// The chunk does not compile, so loadstring returns nil and calling that nil is the error
	// reported.
	EXPECT_NE(report.find("attempt to call a nil value"), std::string::npos);

	// without a loadstring to compile with, nothing below the chunk is called
	context.Run("loadstring = nil called = false");
	const int top = state.TopIndex();
	// The table and the function pushed here are bait: a call that counted on loadstring being
	// there could take one of them for the function to run.
	state.PushCopy(LUA_GLOBALSINDEX);
	lua_pushcclosure(state, [](lua_State* L) -> int {
		lua_pushboolean(L, 1);
		lua_setglobal(L, "called");
		return 0;
	}, 0);
	testing::internal::CaptureStdout();
	const std::string chunk2 = "return 1";
	EXPECT_NE(state.RunChunk(chunk2.data(), chunk2.size(), 0, 0), 0);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(state.TopIndex(), top + 2);
	lua_getglobal(state, "called");
	EXPECT_TRUE(lua_isboolean(state, -1) && !lua_toboolean(state, -1));
}

TEST_F(BareLua, CompoundReadsTakeConsecutiveValuesInScriptOrder) {
	KIVOLuaState state(L);
	for (int i = 1; i <= 6; ++i) state.Push(static_cast<double>(i));
	const QXMetaRect<float> rect = state.GetRect<float>(1);
	EXPECT_EQ(rect.xMin, 1.0f);
	EXPECT_EQ(rect.yMin, 2.0f);
	EXPECT_EQ(rect.xMax, 3.0f);
	EXPECT_EQ(rect.yMax, 4.0f);
	const QXMetaVec3D<float> vec = state.GetVec3D<float>(4);
	EXPECT_EQ(vec.z, 6.0f);

	QXBox box = state.ReadBox(1);
	EXPECT_EQ(box.min.x, 1.0f);
	EXPECT_EQ(box.min.z, 3.0f);
	EXPECT_EQ(box.max.x, 4.0f);
	EXPECT_EQ(box.max.z, 6.0f);
	box = state.ReadBox(4); // only three numbers: the max corner reads 0
	EXPECT_EQ(box.min.x, 4.0f);
	EXPECT_EQ(box.max.x, 0.0f);
	EXPECT_EQ(box.max.z, 0.0f);

	lua_settop(L, 0);
	// The first three numbers become the min corner even when they are larger: ReadBox does not
	// sort, so min.y is 5 and max.y is 2.
	for (double v : {4.0, 5.0, 6.0, 1.0, 2.0, 3.0}) state.Push(v);
	box = state.ReadBox(1);
	EXPECT_EQ(box.min.y, 5.0f);
	EXPECT_EQ(box.max.y, 2.0f);

	lua_settop(L, 0);
	state.Push(0.5);
	state.Push("not a number");
	// Green holds text and blue and alpha are missing, so these three take their own defaults
	// while red is read.
	const QXColorVec color = state.ReadColor(1, 0.1f, 0.2f, 0.3f, 0.4f);
	EXPECT_EQ(color.r, 0.5f);
	EXPECT_EQ(color.g, 0.2f);
	EXPECT_EQ(color.b, 0.3f);
	EXPECT_EQ(color.a, 0.4f);
	EXPECT_EQ(state.ReadColor32(1, 1.0f, 1.0f, 0.0f, 1.0f), QXColorVec(0.5f, 1.0f, 0.0f, 1.0f).ToPackedRGBA());

	lua_settop(L, 0);
	state.Push(rect);
	EXPECT_EQ(state.TopIndex(), 4);
	EXPECT_EQ(state.ReadValue<int32_t>(2, 0), 2);
	EXPECT_EQ(state.ReadValue<int32_t>(3, 0), 3);
}

// Methods take their self from here: only a userdata the engine made reads as
// one, whatever environment, metatable or bytes a script or a C library gave
// another value. A forged one would be a wild pointer.
TEST(LuaState, OnlyTheEnginesOwnUserdataReadAsPointers) {
	KIVOTestContext context;
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	int marker = 0;
	state.PushPtrUserData(&marker);
	lua_setglobal(state, "engine");
	state.PushPtrUserData(&marker);
	// The userdata stays the engine's but loses its pointer, as when its object is deleted.
	state.ForgetPtrUserData(-1);
	lua_setglobal(state, "forgotten");

	// C libraries' userdata holding the same pointer, one as long as the
	// engine's, each given the engine userdata's environment
	struct Foreign {
		void* pointer;
		const void* next;
	};
	new (lua_newuserdata(state, sizeof(Foreign))) Foreign { &marker, &marker };
	new (lua_newuserdata(state, sizeof(void*))) void*(&marker);
	for (int index = -2; index <= -1; ++index) {
		lua_getglobal(state, "engine");
		lua_getfenv(state, -1);
		// engine and its environment were pushed above, so the foreign userdata now sits two
		// places lower; lua_setfenv pops the environment.
		lua_setfenv(state, index - 2);
		lua_pop(state, 1);
	}
	lua_setglobal(state, "foreignPointer");
	lua_setglobal(state, "foreign");
	lua_getglobal(state, "engine");
	// Points at the engine userdata's own block, so the bytes behind it are right and just the
	// type of the value differs.
	lua_pushlightuserdata(state, lua_touserdata(state, -1));
	lua_setglobal(state, "lightToEngineBytes");
	lua_pop(state, 1);

	struct Case {
		const char* expression;
		bool engines;
		void* pointer;
	};
	const Case cases[] = {
		{"engine", true, &marker},
		{"forgotten", true, nullptr}, // its object deleted
		{"foreign", false, nullptr},
		{"foreignPointer", false, nullptr},
		{"lightToEngineBytes", false, nullptr},
		{"newproxy(true)", false, nullptr},
		{"debug.setfenv(newproxy(), debug.getfenv(engine))", false, nullptr},
		{"io.stdout", false, nullptr},
		{"require('socket.core').tcp()", false, nullptr},
		{"select(2, require('lfs').dir('.'))", false, nullptr},
		{"'0123456789abcdef'", false, nullptr}, // as long as an engine userdata
		{"16", false, nullptr},
		{"{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}", false, nullptr},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.expression);
		const std::string chunk = std::string("return ") + c.expression;
		ASSERT_EQ(state.RunChunk(chunk.data(), chunk.size(), 0, 1), 0);
		// Taken before the reads, because some Lua calls, such as lua_tolstring on a number,
		// change the value in place.
		const int type = lua_type(state, -1);
		EXPECT_EQ(state.IsPtrUserData(-1), c.engines);
		EXPECT_EQ(state.ReadPtrUserData(-1), c.pointer);
		EXPECT_EQ(state.GetLuaObject<KIVOLuaObject>(-1, false), c.pointer);
		// Forgetting a foreign value must change nothing; the check after the loop reads the
		// foreign pointer again.
		if (!c.engines) state.ForgetPtrUserData(-1);
		EXPECT_EQ(lua_type(state, -1), type); // nothing converted
		lua_pop(state, 1);
	}
	// forgetting leaves what is not the engine's alone
	lua_getglobal(state, "foreign");
	EXPECT_EQ(static_cast<Foreign*>(lua_touserdata(state, -1))->pointer, &marker);
}
