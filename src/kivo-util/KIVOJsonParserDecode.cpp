// JSON text to Lua values: read straight into tables where it can be, else
// through jansson, whose reading and messages stand.
#include "kivo-util/KIVOJsonParser.h"

#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-util/streams/QXUtf8.h"
#include "qx-vfs/qx_functions.h"

#include <jansson.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// jansson's allocations while a document is read: carved from a few large
// blocks and let go all at once with the document's values, which are
// never freed one by one. Elsewhere jansson allocates as it always did.
class JsonArena {
public:
	explicit JsonArena(size_t textLength) : mBlockBytes(std::clamp<size_t>(textLength * 2, 1024, MAX_BLOCK_BYTES)) {
		sActive = this;
	}
	~JsonArena() {
		sActive = nullptr;
		while (mLastBlock) {
			void* block = mLastBlock;
			memcpy(&mLastBlock, block, sizeof(mLastBlock));
			qx_free(block);
		}
	}
	JsonArena(const JsonArena&) = delete;
	JsonArena& operator=(const JsonArena&) = delete;

	// no more of jansson's allocations from here on
	void Close() { sActive = nullptr; }
	// whether jansson allocated here (it does once these are its functions)
	bool Used() const { return mLastBlock != nullptr; }

	static void* Allocate(size_t size) {
		JsonArena* arena = sActive;
		return arena ? arena->Carve(size) : qx_malloc(size);
	}
	static void Free(void* block) {
		if (!sActive) qx_free(block);
	}

private:
	static constexpr size_t ALIGNMENT = 16;
	static constexpr size_t MAX_BLOCK_BYTES = 4u << 20;

	// Called by jansson, which is C: nothing here may throw. Each block
	// starts with the link to the block before it.
	void* Carve(size_t size) {
		if (size > SIZE_MAX - 2 * ALIGNMENT) return nullptr;
		size = (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
		if (size > mLeft) {
			const size_t bytes = std::max(size, mBlockBytes);
			char* block = static_cast<char*>(qx_malloc(ALIGNMENT + bytes));
			if (!block) return nullptr;
			memcpy(block, &mLastBlock, sizeof(mLastBlock));
			mLastBlock = block;
			mNext = block + ALIGNMENT;
			mLeft = bytes;
			mBlockBytes = std::min(mBlockBytes * 2, MAX_BLOCK_BYTES);
		}
		void* carved = mNext;
		mNext += size;
		mLeft -= size;
		return carved;
	}

	static thread_local JsonArena* sActive;
	void* mLastBlock = nullptr;
	char* mNext = nullptr;
	size_t mLeft = 0;
	size_t mBlockBytes;
};

thread_local JsonArena* JsonArena::sActive = nullptr;

bool JsonToLua(lua_State* L, json_t* value, int depth);

// Every container level needs room for its table, a key and a value.
bool EnterLevel(lua_State* L, int depth) {
	return depth < KIVOJsonParser::MAX_DEPTH && lua_checkstack(L, 3);
}

bool JsonArrayToLua(lua_State* L, json_t* array, int depth) {
	QX_ASSERT(json_is_array(array));
	if (!EnterLevel(L, depth)) return false;
	const size_t count = json_array_size(array);
	lua_createtable(L, count > INT32_MAX ? 0 : static_cast<int>(count), 0);
	for (size_t i = 0; i < count; ++i) {
		if (!JsonToLua(L, json_array_get(array, i), depth + 1)) return false;
		// null converts to nil: a hole at its key, later elements keep theirs
		lua_rawseti(L, -2, static_cast<int>(i + 1));
	}
	return true;
}

bool JsonObjectToLua(lua_State* L, json_t* object, int depth) {
	QX_ASSERT(json_is_object(object));
	if (!EnterLevel(L, depth)) return false;
	lua_createtable(L, 0, 0);
	for (void* member = json_object_iter(object); member; member = json_object_iter_next(object, member)) {
		lua_pushlstring(L, json_object_iter_key(member), json_object_iter_key_len(member));
		if (!JsonToLua(L, json_object_iter_value(member), depth + 1)) return false;
		lua_rawset(L, -3);
	}
	return true;
}

// Pushes one value; on failure the caller restores the stack.
bool JsonToLua(lua_State* L, json_t* value, int depth) {
	switch (json_typeof(value)) {
	case JSON_OBJECT:
		return JsonObjectToLua(L, value, depth);
	case JSON_ARRAY:
		return JsonArrayToLua(L, value, depth);
	case JSON_STRING:
		lua_pushlstring(L, json_string_value(value), json_string_length(value));
		return true;
	case JSON_INTEGER:
		lua_pushnumber(L, static_cast<lua_Number>(json_integer_value(value)));
		return true;
	case JSON_REAL:
		lua_pushnumber(L, json_real_value(value));
		return true;
	case JSON_TRUE:
		lua_pushboolean(L, 1);
		return true;
	case JSON_FALSE:
		lua_pushboolean(L, 0);
		return true;
	default:
		lua_pushnil(L);
		return true;
	}
}

// A document read straight into Lua values, where it is JSON that jansson
// reads without a complaint: the values and every table operation as the
// conversion of jansson's reading does them (arrays made at their length,
// object members set in document order). Anything else (an error, a key
// repeated in an object, whose first place and last value jansson keeps,
// nesting past the limit, a number out of range) gives up, and the
// document goes through jansson, whose reading and messages stand.
class DirectDecoder {
public:
	DirectDecoder(lua_State* L, const char* text, size_t length) : L(L), p(text), end(text + length) {}

	// Pushes the root value; false (the stack to be restored by the
	// caller) where jansson is to read the document.
	bool Decode() {
		SkipSpace();
		if (p == end || (*p != '[' && *p != '{')) return false;
		return Value(0);
	}

private:
	// Elements held on the script stack before an array's table is made at
	// their count; a longer array gathers them in a table of its own first.
	static constexpr int HELD_ELEMENTS = 32;

	void SkipSpace() {
		while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
	}

	bool Literal(const char* word, size_t length) {
		if (static_cast<size_t>(end - p) < length || memcmp(p, word, length) != 0) return false;
		p += length;
		// jansson reads a whole run of letters as one word
		return p == end || !((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'));
	}

	// jansson counts every value as a level, the scalars too
	bool Value(int depth) {
		if (p == end || depth >= KIVOJsonParser::MAX_DEPTH) return false;
		switch (*p) {
		case '{':
			return Object(depth);
		case '[':
			return Array(depth);
		case '"':
			if (!String()) return false;
			lua_pushlstring(L, mString.data(), mString.size());
			return true;
		case 't':
			if (!Literal("true", 4)) return false;
			lua_pushboolean(L, 1);
			return true;
		case 'f':
			if (!Literal("false", 5)) return false;
			lua_pushboolean(L, 0);
			return true;
		case 'n':
			if (!Literal("null", 4)) return false;
			lua_pushnil(L);
			return true;
		default:
			return Number();
		}
	}

	bool Array(int depth) {
		if (!lua_checkstack(L, HELD_ELEMENTS + 4)) return false;
		++p;
		SkipSpace();
		if (p < end && *p == ']') {
			++p;
			lua_createtable(L, 0, 0);
			return true;
		}
		const int base = lua_gettop(L) + 1;
		int count = 0;
		bool gathered = false;
		while (true) {
			if (count == HELD_ELEMENTS && !gathered) {
				lua_createtable(L, HELD_ELEMENTS * 2, 0);
				lua_insert(L, base);
				for (int i = HELD_ELEMENTS; i > 0; --i) lua_rawseti(L, base, i);
				gathered = true;
			}
			SkipSpace();
			if (!Value(depth + 1)) return false;
			if (count == INT32_MAX - 1) return false;
			++count;
			if (gathered) lua_rawseti(L, base, count);
			SkipSpace();
			if (p == end) return false;
			if (*p == ']') break;
			if (*p++ != ',') return false;
		}
		++p;
		lua_createtable(L, count, 0);
		if (gathered) {
			for (int i = 1; i <= count; ++i) {
				lua_rawgeti(L, base, i);
				lua_rawseti(L, -2, i);
			}
			lua_replace(L, base);
		} else {
			lua_insert(L, base);
			for (int i = count; i > 0; --i) lua_rawseti(L, base, i);
		}
		return true;
	}

	bool Object(int depth) {
		if (!lua_checkstack(L, 4)) return false;
		++p;
		lua_createtable(L, 0, 0);
		SkipSpace();
		if (p < end && *p == '}') {
			++p;
			return true;
		}
		const size_t firstKey = mKeys.size();
		while (true) {
			SkipSpace();
			if (p == end || *p != '"' || !String()) return false;
			KeepKey();
			lua_pushlstring(L, mString.data(), mString.size());
			SkipSpace();
			if (p == end || *p++ != ':') return false;
			SkipSpace();
			if (!Value(depth + 1)) return false;
			lua_rawset(L, -3);
			SkipSpace();
			if (p == end) return false;
			if (*p == '}') break;
			if (*p++ != ',') return false;
		}
		++p;
		return CloseObject(firstKey);
	}

	// The bookkeeping of keys is kept out of the recursion's frames, which
	// a document as deep as jansson reads stacks 2048 times.
	[[gnu::noinline]] void KeepKey() {
		mKeys.emplace_back(mKeyBytes.size(), mString.size());
		mKeyBytes += mString;
	}

	// whether the object's keys are distinct; they are let go
	[[gnu::noinline]] bool CloseObject(size_t firstKey) {
		const bool distinct = DistinctKeys(firstKey);
		mKeyBytes.resize(mKeys[firstKey].first);
		mKeys.resize(firstKey);
		return distinct;
	}

	bool DistinctKeys(size_t first) {
		const std::string_view bytes(mKeyBytes);
		const auto key = [&bytes](const std::pair<size_t, size_t>& k) { return bytes.substr(k.first, k.second); };
		const size_t count = mKeys.size() - first;
		if (count <= 8) {
			for (size_t i = first + 1; i < mKeys.size(); ++i) {
				for (size_t j = first; j < i; ++j) {
					if (key(mKeys[i]) == key(mKeys[j])) return false;
				}
			}
			return true;
		}
		mSorted.clear();
		for (size_t i = first; i < mKeys.size(); ++i) mSorted.push_back(key(mKeys[i]));
		std::sort(mSorted.begin(), mSorted.end());
		return std::adjacent_find(mSorted.begin(), mSorted.end()) == mSorted.end();
	}

	static int HexDigit(char c) {
		if (c >= '0' && c <= '9') return c - '0';
		if (c >= 'a' && c <= 'f') return c - 'a' + 10;
		if (c >= 'A' && c <= 'F') return c - 'A' + 10;
		return -1;
	}

	bool Escaped(uint32_t& unit) {
		if (end - p < 4) return false;
		unit = 0;
		for (int i = 0; i < 4; ++i) {
			const int digit = HexDigit(p[i]);
			if (digit < 0) return false;
			unit = unit << 4 | static_cast<uint32_t>(digit);
		}
		p += 4;
		return true;
	}

	void AppendUtf8(uint32_t codePoint) {
		if (codePoint < 0x80) {
			mString += static_cast<char>(codePoint);
		} else if (codePoint < 0x800) {
			mString += static_cast<char>(0xC0 | codePoint >> 6);
			mString += static_cast<char>(0x80 | (codePoint & 0x3F));
		} else if (codePoint < 0x10000) {
			mString += static_cast<char>(0xE0 | codePoint >> 12);
			mString += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
			mString += static_cast<char>(0x80 | (codePoint & 0x3F));
		} else {
			mString += static_cast<char>(0xF0 | codePoint >> 18);
			mString += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
			mString += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
			mString += static_cast<char>(0x80 | (codePoint & 0x3F));
		}
	}

	// A quoted string from its opening quote into mString; out of line,
	// like the scalars' other work, to keep the recursion's frames small.
	[[gnu::noinline]] bool String() {
		mString.clear();
		++p;
		const char* run = p;
		while (true) {
			if (p == end) return false;
			const auto c = static_cast<unsigned char>(*p);
			if (c == '"') break;
			if (c < 0x20) return false;
			if (c >= 0x80) {
				uint32_t codePoint;
				const auto* next = utf8_next_checked(reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(end), codePoint);
				if (!next) return false;
				p = reinterpret_cast<const char*>(next);
				continue;
			}
			if (c != '\\') {
				++p;
				continue;
			}
			mString.append(run, p);
			if (++p == end) return false;
			const char escape = *p++;
			switch (escape) {
			case '"': case '\\': case '/': mString += escape; break;
			case 'b': mString += '\b'; break;
			case 'f': mString += '\f'; break;
			case 'n': mString += '\n'; break;
			case 'r': mString += '\r'; break;
			case 't': mString += '\t'; break;
			case 'u': {
				uint32_t unit;
				if (!Escaped(unit) || unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
				if (unit >= 0xD800 && unit <= 0xDBFF) {
					uint32_t low;
					if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
					p += 2;
					if (!Escaped(low) || low < 0xDC00 || low > 0xDFFF) return false;
					unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
				}
				AppendUtf8(unit);
				break;
			}
			default:
				return false;
			}
			run = p;
		}
		mString.append(run, p);
		++p;
		return true;
	}

	// An integer as jansson's 64-bit integer made a number, a real as the
	// nearest double; out of range gives up (jansson refuses the one and
	// reads an underflow as it will).
	[[gnu::noinline]] bool Number() {
		const char* start = p;
		if (p < end && *p == '-') ++p;
		if (p == end || *p < '0' || *p > '9') return false;
		if (*p == '0') {
			++p;
			if (p < end && *p >= '0' && *p <= '9') return false;
		} else {
			while (p < end && *p >= '0' && *p <= '9') ++p;
		}
		bool real = false;
		if (p < end && *p == '.') {
			real = true;
			++p;
			if (p == end || *p < '0' || *p > '9') return false;
			while (p < end && *p >= '0' && *p <= '9') ++p;
		}
		if (p < end && (*p == 'e' || *p == 'E')) {
			real = true;
			++p;
			if (p < end && (*p == '+' || *p == '-')) ++p;
			if (p == end || *p < '0' || *p > '9') return false;
			while (p < end && *p >= '0' && *p <= '9') ++p;
		}
		if (!real) {
			int64_t value;
			const std::from_chars_result read = std::from_chars(start, p, value);
			if (read.ec != std::errc() || read.ptr != p) return false;
			lua_pushnumber(L, static_cast<lua_Number>(value));
			return true;
		}
		double value;
		const std::from_chars_result read = std::from_chars(start, p, value);
		if (read.ec != std::errc() || read.ptr != p) return false;
		lua_pushnumber(L, value);
		return true;
	}

	lua_State* L;
	const char* p;
	const char* end;
	std::string mString;
	// the keys of the objects open, each object's after its parent's
	std::string mKeyBytes;
	std::vector<std::pair<size_t, size_t>> mKeys;
	std::vector<std::string_view> mSorted;
};

// Decoding makes its tables inside protected calls: a script's __gc (or a
// memory error) raised there unwinds no frame that holds the reader's
// buffers or jansson's values, which the caller lets go before passing the
// error on. Each pushes the document's value, or nothing where it gives up.
int ProtectedDirectDecode(lua_State* L) {
	DirectDecoder& decoder = *static_cast<DirectDecoder*>(lua_touserdata(L, 1));
	lua_pop(L, 1);
	return KIVOWithMemoryErrors(L, [&decoder] { return decoder.Decode() ? 1 : 0; });
}

int ProtectedPushJson(lua_State* L) {
	json_t* root = static_cast<json_t*>(lua_touserdata(L, 1));
	lua_pop(L, 1);
	return JsonToLua(L, root, 0) ? 1 : 0;
}

} // namespace

void KIVOJsonParser::UseDocumentArena() {
	// jansson allocates through the qx_ functions, from an arena while a document is read
	json_set_alloc_funcs(JsonArena::Allocate, JsonArena::Free);
}

bool KIVOJsonParser::PushJson(KIVOLuaState& state, json_t* value) {
	const int top = state.TopIndex();
	if (JsonToLua(state, value, 0)) return true;
	state.RestoreTop(top);
	return false;
}

int KIVOJsonParser::Decode(lua_State* L, const char* text, size_t length) {
	KIVOLuaState state(L);
	const int top = lua_gettop(L);
	if (!lua_checkstack(L, 3)) luaL_error(L, "stack overflow");
	// the functions are pushed before anything of ours is held
	lua_pushcfunction(L, ProtectedPushJson);
	lua_pushcfunction(L, ProtectedDirectDecode);
	int status;
	{
		DirectDecoder decoder(L, text, length);
		lua_pushlightuserdata(L, &decoder);
		status = lua_pcall(L, 1, LUA_MULTRET, 0);
	}
	if (status != 0) return lua_error(L);
	if (lua_gettop(L) > top + 1) {
		lua_remove(L, top + 1);
		return 1;
	}
	json_error_t error;
	bool read = false;
	{
		// the document's values go with the arena, never one by one
		JsonArena arena(length);
		json_t* root = json_loadb(text, length, JSON_DISABLE_EOF_CHECK, &error);
		arena.Close();
		if (root) {
			read = true;
			lua_pushlightuserdata(L, root);
			status = lua_pcall(L, 1, LUA_MULTRET, 0);
			if (!arena.Used()) json_decref(root);
		}
	}
	if (status != 0) return lua_error(L);
	if (read && lua_gettop(L) > top) return 1;
	lua_settop(L, top);
	if (read) {
		// too deep to convert: refused like a document jansson refuses
		error.line = -1;
		error.column = -1;
		error.position = 0;
		snprintf(error.source, sizeof(error.source), "%s", "<buffer>");
		snprintf(error.text, sizeof(error.text), "%s", "maximum nesting depth exceeded");
	}
	state.Push();
	lua_createtable(L, 0, 5);
	state.SetField(-1, "line", error.line);
	state.SetField(-1, "column", error.column);
	state.SetField(-1, "position", error.position);
	state.SetField(-1, "source", static_cast<const char*>(error.source));
	state.SetField(-1, "text", static_cast<const char*>(error.text));
	return 2;
}
