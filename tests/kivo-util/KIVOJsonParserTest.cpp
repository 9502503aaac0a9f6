#include "kivo-util/KIVOJsonParser.h"
#include "kivo-sim/SmallStack.h"
#include "kivo-util/JanssonOracle.h"

#include <gtest/gtest.h>
#include <jansson.h>
#include <lua.hpp>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// A bare Lua state on the host allocator: its stack is an ordinary heap
// block, so a push past its end is caught by the address sanitizer.
class BareLuaState {
public:
	BareLuaState() : mState(luaL_newstate()) {}
	~BareLuaState() { lua_close(mState); }
	operator lua_State*() const { return mState; }

private:
	lua_State* mState;
};

int Depth(lua_State* L, int index) {
	int depth = 0;
	lua_pushvalue(L, index);
	while (lua_istable(L, -1)) {
		++depth;
		lua_rawgeti(L, -1, 1);
		lua_remove(L, -2);
	}
	lua_pop(L, 1);
	return depth;
}

} // namespace

// Each level of a decoded or encoded document holds stack slots of the
// thread doing the work; a coroutine starts with a small stack.
TEST(JsonParser, DeepDocumentsGrowTheScriptStackAsTheyGo) {
	BareLuaState L;
	lua_State* thread = lua_newthread(L);
	const int depth = KIVOJsonParser::MAX_DEPTH;
	const std::string text = std::string(depth, '[') + std::string(depth, ']');
	json_error_t error;
	json_t* root = json_loads(text.c_str(), 0, &error);
	ASSERT_NE(root, nullptr) << error.text;
	KIVOLuaState state(thread);
	ASSERT_TRUE(KIVOJsonParser::PushJson(state, root));
	json_decref(root);
	EXPECT_EQ(Depth(thread, -1), depth);

	int status = -1;
	std::string encoded;
	ASSERT_TRUE(KIVOJsonParser::EncodeTable(thread, -1, JSON_COMPACT, encoded, status));
	EXPECT_EQ(status, 0);
	EXPECT_EQ(encoded, std::string(depth - 1, '[') + "{}" + std::string(depth - 1, ']'));
}

TEST(JsonParser, ObjectsBeyondTheDepthLimitAreRefusedWithTheStackAsItWas) {
	BareLuaState L;
	const int depth = KIVOJsonParser::MAX_DEPTH + 1;
	// jansson reads no deeper than the limit: the value is built by hand
	json_t* root = json_object();
	json_t* inner = root;
	for (int i = 1; i < depth; ++i) {
		json_t* next = json_object();
		json_object_set_new(inner, "k", next);
		inner = next;
	}
	KIVOLuaState state(L);
	const int top = lua_gettop(L);
	EXPECT_FALSE(KIVOJsonParser::PushJson(state, root));
	EXPECT_EQ(lua_gettop(L), top);
	json_decref(root);
}

TEST(JsonParser, DeepTablesEncodeOnASmallStack) {
	BareLuaState L;
	lua_State* thread = lua_newthread(L);
	const int depth = KIVOJsonParser::MAX_DEPTH;
	lua_newtable(thread);
	for (int i = 1; i < depth; ++i) {
		lua_newtable(thread);
		lua_insert(thread, -2);
		lua_setfield(thread, -2, "k");
	}
	int status = -1;
	std::string encoded;
	ASSERT_TRUE(KIVOJsonParser::EncodeTable(thread, -1, JSON_COMPACT, encoded, status));
	EXPECT_EQ(status, 0);
	std::string expected = "{}";
	for (int i = 1; i < depth; ++i) expected = "{\"k\":" + expected + "}";
	EXPECT_EQ(encoded, expected);
}

// Reading recurses once per level, up to the limit, on the caller's stack:
// the deepest document read and one nested far past the limit both fit in
// the 1 MB a main thread may have.
TEST(JsonParser, DeepDocumentsDecodeOnASmallStack) {
	BareLuaState L;
	const int depth = KIVOJsonParser::MAX_DEPTH;
	const std::vector<std::string> texts = {
		std::string(depth, '[') + std::string(depth, ']'),
		std::string(depth - 1, '[') + "{}" + std::string(depth - 1, ']'),
		std::string(100000, '['),
	};
	std::vector<std::string> results;
	ASSERT_TRUE(RunOnSmallStack([&] {
		for (const std::string& text : texts) {
			const int count = KIVOJsonParser::Decode(L, text.data(), text.size());
			if (count == 2) lua_getfield(L, -1, "text");
			results.push_back(count == 2 ? lua_tostring(L, -1) : std::to_string(Depth(L, -1)));
			lua_settop(L, 0);
		}
	}));
	EXPECT_EQ(results, std::vector<std::string>({std::to_string(depth), std::to_string(depth), "maximum parsing depth reached near '['"}));
}

namespace {

// A state whose allocator refuses blocks past a size once armed.
size_t sRefusedAbove = SIZE_MAX;

void* RefusingAllocate(void*, void* block, size_t, size_t size) {
	if (size == 0) {
		free(block);
		return nullptr;
	}
	return size > sRefusedAbove ? nullptr : realloc(block, size);
}

// A table holding a long string, to encode, and a document holding another
// (a string Lua holds already would need no memory), to decode.
const size_t kLongStringBytes = 200000;

void PushLongStringValues(lua_State* L) {
	const std::string big(kLongStringBytes, 'x');
	lua_createtable(L, 1, 0);
	lua_pushlstring(L, big.data(), big.size());
	lua_rawseti(L, -2, 1);
	lua_pushstring(L, ("[\"" + std::string(kLongStringBytes, 'y') + "\", 1]").c_str());
}

// Each encodes or decodes its first argument.
const lua_CFunction kEncodeOrDecode[] = {
	[](lua_State* state) { return KIVOJsonParser::Encode(state, 1, 0); },
	[](lua_State* state) {
		size_t length;
		const char* text = lua_tolstring(state, 1, &length);
		return KIVOJsonParser::Decode(state, text, length);
	},
};

} // namespace

// A memory error while the result is made reaches the caller, and what was
// held for it is let go (checked by the leak check).
TEST(JsonParser, AMemoryErrorWhileTheResultIsMadeLeaksNothing) {
	lua_State* L = lua_newstate(RefusingAllocate, nullptr);
	PushLongStringValues(L);
	for (int i = 0; i < 2; ++i) {
		lua_pushcfunction(L, kEncodeOrDecode[i]);
		lua_pushvalue(L, i + 1);
		sRefusedAbove = kLongStringBytes;
		EXPECT_NE(lua_pcall(L, 1, LUA_MULTRET, 0), 0) << i;
		EXPECT_STREQ(lua_tostring(L, -1), "not enough memory") << i;
		sRefusedAbove = SIZE_MAX;
		lua_settop(L, 2);
	}
	lua_close(L);
}

// This binary's operator new fails past a size while armed, as it does when
// memory runs out (the sanitizers' own would end the process instead).
namespace {

std::atomic<size_t> sNewRefusedAbove {SIZE_MAX};

void* AllocateForNew(size_t size) {
	if (size > sNewRefusedAbove.load(std::memory_order_relaxed)) throw std::bad_alloc();
	if (void* block = malloc(size == 0 ? 1 : size)) return block;
	throw std::bad_alloc();
}

void* AllocateForNew(size_t size, const std::nothrow_t&) noexcept {
	try {
		return AllocateForNew(size);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}

} // namespace

void* operator new(size_t size) { return AllocateForNew(size); }
void* operator new[](size_t size) { return AllocateForNew(size); }
void* operator new(size_t size, const std::nothrow_t& tag) noexcept { return AllocateForNew(size, tag); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return AllocateForNew(size, tag); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }

// The writer's text and the reader's buffers failing to grow is the
// script's memory error, as Lua's own allocations failing is; nothing
// crosses Lua's frames, and the parser works on afterwards.
TEST(JsonParser, ItsOwnBuffersFailingToGrowIsAMemoryError) {
	BareLuaState L;
	PushLongStringValues(L);
	for (int i = 0; i < 2; ++i) {
		for (const bool refused : {true, false}) {
			lua_pushcfunction(L, kEncodeOrDecode[i]);
			lua_pushvalue(L, i + 1);
			sNewRefusedAbove = refused ? kLongStringBytes / 2 : SIZE_MAX;
			const int status = lua_pcall(L, 1, 1, 0);
			sNewRefusedAbove = SIZE_MAX;
			if (refused) {
				EXPECT_NE(status, 0) << i;
				EXPECT_STREQ(lua_tostring(L, -1), "not enough memory") << i;
			} else {
				EXPECT_EQ(status, 0) << i;
				EXPECT_EQ(lua_type(L, -1), i == 0 ? LUA_TSTRING : LUA_TTABLE) << i;
			}
			lua_settop(L, 2);
		}
	}
}

namespace {

// Random tables of every kind of value the encoder meets: strings that need
// escapes, that are not UTF-8 or hold a zero byte (keys too),
// numbers whole and not, finite and not, arrays with holes and objects
// with keys of every type.
class RandomTables {
public:
	explicit RandomTables(lua_State* L) : L(L), mRandom(52) {}

	void PushTable(int depth) {
		lua_checkstack(L, 4);
		lua_newtable(L);
		const int size = Pick(6);
		const bool array = Pick(2) == 0;
		for (int i = 0; i < size; ++i) {
			if (array) {
				lua_pushinteger(L, Pick(8) == 0 ? i + 3 : i + 1);
			} else {
				PushKey();
			}
			PushValue(depth);
			lua_settable(L, -3);
		}
	}

private:
	int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }

	std::string Text() {
		static const std::vector<std::string> pieces = {
			"a", "key", "B", " ", "\"", "\\", "/", "\n", "\t", "\b", "\f", "\r", std::string(1, '\0'), "\x01", "\x1F", "\x7F",
			"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\xFF", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xC3",
			"\xF4\x90\x80\x80", "~", "0",
		};
		std::string text;
		for (int n = Pick(4); n > 0; --n) text += pieces[static_cast<size_t>(Pick(static_cast<int>(pieces.size())))];
		return text;
	}

	void PushKey() {
		switch (Pick(8)) {
		case 0:
			lua_pushinteger(L, Pick(4) + 1);
			break;
		case 1:
			lua_pushboolean(L, 1);
			break;
		default: {
			const std::string key = Text();
			lua_pushlstring(L, key.data(), key.size());
		}
		}
	}

	void PushValue(int depth) {
		static const std::vector<double> numbers = {
			0.0, -0.0, 1.0, -7.0, 3.5, 0.1, 1.0 / 3.0, 1e-7, 123456789.0, 1e15, 1e16, 1e17, 1e300, -1e-300, 9007199254740993.0,
			9223372036854775807.0, -9223372036854775808.0, 2.5e-320, 1.5e22, NAN, INFINITY, -INFINITY,
		};
		switch (Pick(depth < 4 ? 9 : 7)) {
		case 0:
		case 1:
			lua_pushnumber(L, numbers[static_cast<size_t>(Pick(static_cast<int>(numbers.size())))]);
			break;
		case 2:
		case 3: {
			const std::string text = Text();
			lua_pushlstring(L, text.data(), text.size());
			break;
		}
		case 4:
			lua_pushboolean(L, Pick(2));
			break;
		case 5:
			// the null marker, and a function, which has no JSON form
			if (Pick(2)) {
				lua_pushlightuserdata(L, nullptr);
			} else {
				lua_pushcfunction(L, [](lua_State*) { return 0; });
			}
			break;
		case 6:
			lua_pushnumber(L, Pick(1000) / 8.0);
			break;
		default:
			PushTable(depth + 1);
		}
	}

	lua_State* L;
	std::mt19937 mRandom;
};

// jansson's flags, each alone and mixed: indentation widths, separators,
// escapes, key order, precision and the outer brackets left out.
const std::vector<size_t> ENCODE_FLAGS = {
	0, JSON_INDENT(4), JSON_COMPACT, JSON_ENSURE_ASCII, JSON_SORT_KEYS, JSON_PRESERVE_ORDER, JSON_ENCODE_ANY,
	JSON_SORT_KEYS | JSON_INDENT(4), JSON_INDENT(1) | JSON_COMPACT, JSON_INDENT(31) | JSON_ENSURE_ASCII | JSON_SORT_KEYS,
	JSON_ESCAPE_SLASH, JSON_REAL_PRECISION(5), JSON_REAL_PRECISION(31) | JSON_COMPACT, JSON_EMBED, JSON_EMBED | JSON_INDENT(3),
	0xFFFFFFFFu,
};

} // namespace

// The text written for a table is what jansson writes for the same value,
// byte for byte, under every flag scripts can pass.
TEST(JsonParser, EncodedTextIsJanssonsText) {
	BareLuaState L;
	luaL_openlibs(L);
	// fixed cases first: the ones scripts meet most and the odd ones
	const char* const fixed = R"(return {
		{ 1, 2, nil, 4 }, { 1, 2, x = 3 }, {}, { [5] = "five" }, { a = 3.0, b = 3.5, c = -0.25 },
		{ b = { 1 }, a = "x", c = {}, d = { {} }, e = { x = { y = {} } } }, { "a\0b", "\233" }, { ["\233"] = 1, ok = 2 },
		{ ["a\0x"] = 1, ["a\0y"] = 2, a = 3, b = 4 }, { s = "\195\169\226\130\172\240\159\152\128/\"\\\1\127" },
		{ 9007199254740992, -9223372036854775808, 1e300, 0.1, -0.0, 1e-5, 1e21, 123.456 },
		setmetatable({ 1 }, { __index = function(_, i) if i < 4 then return i * 10 end end }),
		{ list = setmetatable({ "a" }, { __index = function(_, i) if i == 2 then return { z = 1 } end end }) },
	})";
	ASSERT_EQ(luaL_dostring(L, fixed), 0) << lua_tostring(L, -1);
	const int cases = lua_gettop(L);
	RandomTables random(L);
	for (int i = 0; i < 400; ++i) random.PushTable(0);
	const int count = static_cast<int>(lua_objlen(L, cases));
	for (int value = 1; value <= count + 400; ++value) {
		int index = cases + value - count;
		if (value <= count) {
			lua_rawgeti(L, cases, value);
			index = lua_gettop(L);
		}
		for (const size_t flags : ENCODE_FLAGS) {
			std::string text;
			int status = -1;
			if (!KIVOJsonParser::EncodeTable(L, index, flags, text, status)) text = "(none)";
			EXPECT_EQ(status, 0);
			ASSERT_EQ(text, JanssonText(L, index, flags)) << "value " << value << ", flags " << flags;
		}
		if (value <= count) lua_pop(L, 1);
	}
}

namespace {

// A value for comparing: every table with its length and its fields in the
// order next visits them, numbers to the bit.
void DescribeValue(lua_State* L, int index, std::string& out) {
	index = index < 0 ? lua_gettop(L) + index + 1 : index;
	switch (lua_type(L, index)) {
	case LUA_TNUMBER: {
		char number[48];
		snprintf(number, sizeof number, "%a", lua_tonumber(L, index));
		out += number;
		return;
	}
	case LUA_TSTRING: {
		size_t length;
		const char* text = lua_tolstring(L, index, &length);
		out += '"';
		out.append(text, length);
		out += '"';
		return;
	}
	case LUA_TTABLE:
		break;
	default:
		out += lua_typename(L, lua_type(L, index));
		return;
	}
	ASSERT_TRUE(lua_checkstack(L, 3));
	out += "{#" + std::to_string(lua_objlen(L, index)) + " ";
	lua_pushnil(L);
	while (lua_next(L, index)) {
		DescribeValue(L, -2, out);
		out += '=';
		DescribeValue(L, -1, out);
		out += ',';
		lua_pop(L, 1);
	}
	out += '}';
}

// JSON texts near what is valid: the pieces jansson reads with care, whole
// and cut, in arrays long and short and in objects with repeated keys.
class RandomDocuments {
public:
	RandomDocuments() : mRandom(52) {}

	std::string Document() {
		std::string text = Pick(2) ? Array(0) : Object(0);
		// now and then a byte is lost or doubled
		if (Pick(5) == 0 && !text.empty()) {
			const size_t at = static_cast<size_t>(Pick(static_cast<int>(text.size())));
			if (Pick(2)) {
				text.erase(at, 1);
			} else {
				text.insert(at, 1, text[at]);
			}
		}
		return std::string(Pick(3) == 0 ? " \n\t\r" : "") + text + (Pick(3) == 0 ? " trailing \xFF" : "");
	}

private:
	int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }

	template <typename T>
	const T& Any(const std::vector<T>& items) { return items[static_cast<size_t>(Pick(static_cast<int>(items.size())))]; }

	std::string String() {
		static const std::vector<std::string> pieces = {
			"a", "key", " ", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u00e9", "\\u00E9", "\\u20AC",
			"\\ud83d\\ude00", "\\uD83D\\uDE00", "\\u0000", "\\ud800", "\\udc00", "\\ud800\\u0041", "\\x", "\\u12", "\xC3\xA9",
			"\xF0\x9F\x98\x80", "\xFF", "\xC0\x80", "\xED\xA0\x80", "\x01", "\x7F", "'",
		};
		std::string text = "\"";
		for (int n = Pick(4); n > 0; --n) text += Any(pieces);
		return text + "\"";
	}

	std::string Scalar() {
		static const std::vector<std::string> scalars = {
			"0", "-0", "1", "-7", "42", "3.5", "-0.25", "1e3", "1E+3", "2.5e-3", "0.1", "1e400", "-1e400", "1e-400", "4.9e-324",
			"9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "9007199254740993",
			"01", "1.", ".5", "1e", "-", "+1", "0x10", "true", "false", "null", "truex", "nul", "True", "NaN",
		};
		return Pick(3) == 0 ? String() : Any(scalars);
	}

	std::string Space() { return Pick(4) == 0 ? Any(std::vector<std::string>{" ", "\n", "\t ", "\r\n"}) : ""; }

	std::string Value(int depth) {
		const int kind = depth < 4 ? Pick(6) : 5;
		if (kind == 0) return Array(depth + 1);
		if (kind == 1) return Object(depth + 1);
		return Scalar();
	}

	std::string Array(int depth) {
		// long enough now and then to be gathered in a table of its own
		const int count = Pick(4) == 0 ? 30 + Pick(12) : Pick(5);
		std::string text = "[" + Space();
		for (int i = 0; i < count; ++i) {
			if (i > 0) text += "," + Space();
			text += Pick(6) == 0 ? "null" : Value(depth);
		}
		return text + Space() + "]";
	}

	std::string Object(int depth) {
		static const std::vector<std::string> keys = {"\"a\"", "\"b\"", "\"key\"", "\"\\u0061\"", "\"\xC3\xA9\"", "\"\"", "\"k\\n\""};
		const int count = Pick(4) == 0 ? 10 + Pick(6) : Pick(5);
		std::string text = "{" + Space();
		for (int i = 0; i < count; ++i) {
			if (i > 0) text += "," + Space();
			text += (Pick(3) == 0 ? Any(keys) : "\"k" + std::to_string(Pick(40)) + "\"") + Space() + ":" + Space();
			text += Pick(5) == 0 ? "null" : Value(depth);
		}
		return text + Space() + "}";
	}

	std::mt19937 mRandom;
};

// What jansson's reading alone gives for a text: its value, or a refusal.
std::string JanssonReading(lua_State* L, const std::string& text) {
	json_error_t error;
	json_t* root = json_loadb(text.data(), text.size(), JSON_DISABLE_EOF_CHECK, &error);
	if (!root) return std::string("refused: ") + error.text;
	KIVOLuaState state(L);
	std::string described = "refused: too deep";
	if (KIVOJsonParser::PushJson(state, root)) {
		described.clear();
		DescribeValue(L, -1, described);
		lua_pop(L, 1);
	}
	json_decref(root);
	return described;
}

std::string Decoded(lua_State* L, const std::string& text) {
	const int results = KIVOJsonParser::Decode(L, text.data(), text.size());
	std::string described;
	if (results == 2) {
		lua_getfield(L, -1, "text");
		described = std::string("refused: ") + lua_tostring(L, -1);
		lua_pop(L, 1);
	} else {
		DescribeValue(L, -1, described);
	}
	lua_pop(L, results);
	return described;
}

} // namespace

// Decoding gives what jansson's reading of the text gives: the same
// values in tables of the same lengths whose fields next visits in the
// same order, or jansson's refusal.
TEST(JsonParser, DecodedValuesAreJanssonsReading) {
	BareLuaState L;
	const std::string deep(2048, '[');
	std::vector<std::string> texts = {
		R"({"dup": null, "dup": 1, "x": [1, null, null, null, 5], "y": [null]})",
		R"({"a": 1, "b": {"a": 2, "a": null}, "c": 3, "b": 4})",
		"[1, 2.5, true, null, \"x\"]", "[" + std::string(100, '1').insert(1, ",").substr(0, 2) + "]",
		deep + std::string(2048, ']'), deep + "1" + std::string(2048, ']'), deep + "{}" + std::string(2048, ']'),
		"[1]\0", "{} trailing", "5", "\"x\"", "", "[1,]", "\xEF\xBB\xBF[1]",
	};
	std::string many = "{";
	for (int i = 0; i < 300; ++i) many += "\"k" + std::to_string(i % 150) + "\": " + (i % 7 ? std::to_string(i) : "null") + ",";
	texts.push_back(many + "\"end\": []}");
	RandomDocuments random;
	for (int i = 0; i < 3000; ++i) texts.push_back(random.Document());
	for (const std::string& text : texts) {
		ASSERT_EQ(Decoded(L, text), JanssonReading(L, text)) << testing::PrintToString(text);
	}
	EXPECT_EQ(lua_gettop(L), 0);
}
