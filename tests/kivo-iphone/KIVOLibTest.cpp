/*
 * Checks the conversion between native values and Lua values in both directions, the typed getters
 * and the ISO 8601 date text. To Lua, a value is pushed and a small Lua function writes it out as
 * text, so that whole tables compare as strings. From Lua, a chunk returns a value that is
 * converted and compared with one built by the Array, Dictionary and Text helpers. The date tests
 * need no Lua state, but each sets the process's time zone first.
 */
#include "kivo-iphone/KIVOLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// A bare Lua state: the conversions use the plain Lua API only.
class KIVOLibTest : public ::testing::Test {
protected:
	void SetUp() override {
		L = luaL_newstate();
		luaL_openlibs(L);
	}
	void TearDown() override { lua_close(L); }

	// the value pushed, written out by Lua so tables compare as text
	std::string Pushed(const KIVOLibValue& value) {
		// ToLua must push exactly one value, nil included, whatever it converts. The Lua code
		// sorts the keys by their text because pairs has no fixed order, and the C++ string is
		// copied before the stack is cut, since Lua owns the original.
		const int top = lua_gettop(L);
		value.ToLua(L);
		EXPECT_EQ(lua_gettop(L), top + 1);
		lua_setglobal(L, "value");
		EXPECT_EQ(luaL_dostring(L, R"(
			local function show(v)
				if type(v) ~= "table" then
					return type(v) == "string" and ("%q"):format(v) or tostring(v)
				end
				local keys = {}
				for k in pairs(v) do keys[#keys + 1] = k end
				table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
				local parts = {}
				for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. show(v[k]) end
				return "{" .. table.concat(parts, ",") .. "}"
			end
			shown = show(value)
		)"), 0) << lua_tostring(L, -1);
		lua_getglobal(L, "shown");
		std::string text = lua_tostring(L, -1);
		lua_settop(L, top);
		return text;
	}

	// the dictionary that the table made by the chunk becomes
	KIVOLibValue FromChunk(const char* chunk) {
		// A chunk that returns nothing useful still leaves one value to convert. The stack is
		// emptied afterwards, so the result must not depend on anything left on it.
		EXPECT_EQ(luaL_dostring(L, chunk), 0) << lua_tostring(L, -1);
		KIVOLibValue value = KIVOLibValue::FromLua(L, -1);
		lua_settop(L, 0);
		return value;
	}

	lua_State* L = nullptr;
};

KIVOLibValue Array(std::initializer_list<KIVOLibValue> elements) {
	KIVOLibValue array = KIVOLibValue::EmptyArray();
	for (const KIVOLibValue& element : elements) array.Append(element);
	return array;
}

KIVOLibValue Dictionary(std::initializer_list<KIVOLibValue::Entry> entries) {
	KIVOLibValue dictionary = KIVOLibValue::EmptyDictionary();
	for (const KIVOLibValue::Entry& entry : entries) dictionary.Set(entry.first, entry.second);
	return dictionary;
}

KIVOLibValue Text(const char* text) {
	return KIVOLibValue::Text(text);
}

} // namespace

TEST_F(KIVOLibTest, PlatformValuesPushOneLuaValueEach) {
	// Seven entries go in and two come out, "two" under 2 and false under kept. An entry that
	// cannot be a Lua key or has a nil value is left out without spoiling the rest.
	KIVOLibValue dictionaryWithOddKeys = KIVOLibValue::EmptyDictionary();
	// a date key, an array key and a key whose object pushes nil stay out
	dictionaryWithOddKeys.Set(KIVOLibValue::Date(0.0), Text("date"));
	dictionaryWithOddKeys.Set(Array({Text("a")}), Text("array"));
	dictionaryWithOddKeys.Set(Text("null"), KIVOLibValue::Other());
	dictionaryWithOddKeys.Set(KIVOLibValue::Number(2), Text("two"));
	dictionaryWithOddKeys.Set(Text("kept"), KIVOLibValue::Boolean(false));
	// Lua takes no NaN key and no nil key (text that is not UTF-8)
	dictionaryWithOddKeys.Set(KIVOLibValue::Number(NAN), Text("nan"));
	dictionaryWithOddKeys.Set(KIVOLibValue::Text("\xff"), Text("bad"));

	// Booleans arrive as the numbers 1 and 0. Text ends at its first zero byte while data keeps
	// all its bytes, so ab\0cd stays five long. A null array element leaves a hole: c keeps index
	// 3 and does not move up to 2.
	const struct {
		const char* what;
		KIVOLibValue value;
		const char* shown;
	} cases[] = {
		{"YES", KIVOLibValue::Boolean(true), "1"},
		{"NO", KIVOLibValue::Boolean(false), "0"},
		{"number", KIVOLibValue::Number(2.5), "2.5"},
		{"text to its first NUL", KIVOLibValue::Text(std::string("ab\0c", 4)), "\"ab\""},
		{"text that is not UTF-8", KIVOLibValue::Text("\xc3"), "nil"},
		{"five bytes with a zero", KIVOLibValue::Data("ab\0cd", 5), "\"ab\\000cd\""},
		{"error", KIVOLibValue::Error("it broke"), "\"it broke\""},
		{"error without a description", KIVOLibValue::Error(nullptr), "nil"},
		{"null object", KIVOLibValue::Other(), "nil"},
		{"empty array", KIVOLibValue::EmptyArray(), "{}"},
		{"null middle element", Array({Text("a"), KIVOLibValue::Other(), Text("c")}), "{1=\"a\",3=\"c\"}"},
		{"nested", Array({Array({KIVOLibValue::Number(1)})}), "{1={1=1}}"},
		{"odd keys", dictionaryWithOddKeys, "{2=\"two\",kept=0}"},
	};
	for (const auto& c : cases) EXPECT_EQ(Pushed(c.value), c.shown) << c.what;
}

TEST_F(KIVOLibTest, LuaValuesBecomeDictionariesNumbersAndText) {
	// Lua lists become dictionaries with number keys starting at 1, not arrays. The entry flag =
	// true is missing from the result because a Lua boolean gives no object.
	EXPECT_EQ(FromChunk("return {10, 20, flag = true, name = 'x'}"),
		Dictionary({{KIVOLibValue::Number(1), KIVOLibValue::Number(10)},
			{KIVOLibValue::Number(2), KIVOLibValue::Number(20)}, {Text("name"), Text("x")}}));
	EXPECT_EQ(FromChunk("return {inner = {a = 'b'}}"), Dictionary({{Text("inner"), Dictionary({{Text("a"), Text("b")}})}}));
	EXPECT_EQ(FromChunk("return 'caf\\195\\169'"), Text("caf\xc3\xa9"));
	EXPECT_EQ(FromChunk("return 3"), KIVOLibValue::Number(3));
	const char* nothing[] = {"return nil", "return true", "return print", "return coroutine.create(function() end)",
		"return '\\255'"};
	for (const char* chunk : nothing) EXPECT_FALSE(FromChunk(chunk).IsObject()) << chunk;
}

TEST_F(KIVOLibTest, ANestedTableConvertsAtARelativeIndex) {
	ASSERT_EQ(luaL_dostring(L, "return {inner = {x = 1}}, 'above'"), 0);
	KIVOLibValue dictionary = KIVOLibValue::EmptyDictionary();
	dictionary.Set(Text("kept"), Text("yes"));
	// The table lies below another value and is named by a negative index. Walking a table pushes
	// keys and values, which shifts what -2 refers to, so the index must be fixed before the walk.
	// The existing entry stays, and the stack ends as high as it began.
	dictionary.FillFromLua(L, -2);
	EXPECT_EQ(lua_gettop(L), 2);
	EXPECT_EQ(dictionary, Dictionary({{Text("kept"), Text("yes")},
		{Text("inner"), Dictionary({{Text("x"), KIVOLibValue::Number(1)}})}}));
	// a non-table adds nothing
	dictionary.FillFromLua(L, -1);
	EXPECT_EQ(dictionary.GetEntries().size(), 2u);
}

TEST_F(KIVOLibTest, ATableThatHoldsItselfOrNestsTooDeepConvertsAndEnds) {
	// a table met again on its own path gives no object; the rest converts
	EXPECT_EQ(FromChunk("local t = {name = 'loop'}; t.self = t; t.list = {t, 'x'}; return t"),
		Dictionary({{Text("name"), Text("loop")}, {Text("list"), Dictionary({{KIVOLibValue::Number(2), Text("x")}})}}));
	// a table seen twice off the path is no cycle
	EXPECT_EQ(FromChunk("local shared = {1}; return {a = shared, b = shared}"),
		Dictionary({{Text("a"), Dictionary({{KIVOLibValue::Number(1), KIVOLibValue::Number(1)}})},
			{Text("b"), Dictionary({{KIVOLibValue::Number(1), KIVOLibValue::Number(1)}})}}));

	// 100,000 levels: cut at the depth limit, on the C stack and the Lua stack alike
	KIVOLibValue deep = FromChunk("local t = {} for i = 1, 100000 do t = {next = t} end return t");
	int depth = 0;
	// Counts the dictionaries along the chain, the outermost included, until one has no next
	// entry. The result must be exactly the limit, however much deeper the Lua table goes.
	for (const KIVOLibValue* level = &deep; level; level = level->Find(Text("next"))) ++depth;
	EXPECT_EQ(depth, KIVOLibValue::MAX_DEPTH);

	// and a native chain past the limit pushes, cut the same way
	KIVOLibValue chain = KIVOLibValue::EmptyArray();
	// Each round wraps the previous array in a new one, ending 50 levels past the limit.
	for (int i = 0; i < KIVOLibValue::MAX_DEPTH + 50; ++i) chain = Array({chain});
	chain.ToLua(L);
	ASSERT_TRUE(lua_istable(L, -1));
	lua_settop(L, 0);
}

// Numbers are cut towards zero, so 3.75 gives 3, and values too large are held at the type's
// limit, so 1e20 gives INT32_MAX. Text is read as far as it is a number: " 42abc" skips the space
// and stops at a. A missing key or an array gives the caller's fallback.
TEST_F(KIVOLibTest, TypedGettersReadNumbersAndTextElseTheFallback) {
	const KIVOLibValue dictionary = Dictionary({{Text("n"), KIVOLibValue::Number(3.75)}, {Text("t"), Text(" 42abc")},
		{Text("yes"), Text("Yes")}, {Text("big"), KIVOLibValue::Number(1e20)}, {Text("list"), KIVOLibValue::EmptyArray()}});
	EXPECT_EQ(dictionary.IntForKey("n", 7), 3);
	EXPECT_EQ(dictionary.IntForKey("missing", 7), 7);
	EXPECT_EQ(dictionary.IntForKey("t", 7), 42);
	EXPECT_EQ(dictionary.IntForKey("big", 7), INT32_MAX);
	EXPECT_EQ(dictionary.Int64ForKey("t", 7), 42);
	EXPECT_DOUBLE_EQ(dictionary.DoubleForKey("n", 0.0), 3.75);
	EXPECT_FLOAT_EQ(dictionary.FloatForKey("t", 0.0f), 42.0f);
	EXPECT_TRUE(dictionary.BoolForKey("yes", false));
	EXPECT_TRUE(dictionary.BoolForKey("n", false));
	EXPECT_FALSE(dictionary.BoolForKey("missing", false));
	EXPECT_EQ(dictionary.IntForKey("list", -1), -1);
	EXPECT_STREQ(KIVOLib::Affirm(nullptr), "");
	EXPECT_STREQ(KIVOLib::Affirm("x"), "x");
}

TEST(KIVOLibDates, UTCTextEndsInZAndReadsBackToTheSameInstant) {
	// The C library takes up a changed TZ when tzset is called. The expected text depends on the
	// zone, so the test sets it and does not rely on the machine's.
	setenv("TZ", "UTC0", 1);
	tzset();
	// 3723.5 seconds are 1 hour, 2 minutes and 3.5 seconds. The text has whole seconds, so the
	// half is lost and reading it back gives 3723.
	EXPECT_EQ(KIVOLib::ISO8601StringFromDate(86400.0 + 3723.5), "1970-01-02T01:02:03Z");
	double seconds = 0.0;
	ASSERT_TRUE(KIVOLib::DateFromISO8601String("1970-01-02T01:02:03Z", seconds));
	EXPECT_DOUBLE_EQ(seconds, 86400.0 + 3723.0);
	// A date without a time means its midnight.
	ASSERT_TRUE(KIVOLib::DateFromISO8601String("1970-01-02", seconds));
	EXPECT_DOUBLE_EQ(seconds, 86400.0);
	EXPECT_FALSE(KIVOLib::DateFromISO8601String("yesterday", seconds));
	EXPECT_FALSE(KIVOLib::DateFromISO8601String(nullptr, seconds));
	EXPECT_EQ(KIVOLib::ISO8601StringFromDate(NAN), "");
}

TEST(KIVOLibDates, AZoneFiveAndAHalfHoursBehindEndsInMinus0530) {
	// In a POSIX TZ value a plus sign means west of Greenwich, so this zone is UTC minus 5:30, and
	// instant 0 falls on 18:30 of the day before.
	setenv("TZ", "XYZ+05:30", 1);
	tzset();
	const std::string text = KIVOLib::ISO8601StringFromDate(0.0);
	EXPECT_EQ(text, "1969-12-31T18:30:00-0530");
	// Starts at a value other than the expected 0.0, so the check fails if the parser writes
	// nothing.
	double seconds = 1.0;
	ASSERT_TRUE(KIVOLib::DateFromISO8601String(text.c_str(), seconds));
	EXPECT_DOUBLE_EQ(seconds, 0.0);
	// a text without a zone is read in the machine's
	ASSERT_TRUE(KIVOLib::DateFromISO8601String("1969-12-31T18:30:00", seconds));
	EXPECT_DOUBLE_EQ(seconds, 0.0);
}
