#include "kivo-util/KIVOJsonParser.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-util/QXUtf8.h"
#include "qx-vfs/qx_functions.h"

#include <jansson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The reader's and writer's own buffers failing to grow is Lua's memory
// error, raised once the step's frames are left: no exception crosses Lua,
// which is C.
template <typename Step>
int WithMemoryErrors(lua_State* L, const Step& step) {
	int results = 0;
	bool outOfMemory = false;
	try {
		results = step();
	} catch (const std::bad_alloc&) {
		outOfMemory = true;
	}
	if (!outOfMemory) return results;
	// Lua keeps this message made, so raising it needs no memory
	lua_settop(L, 0);
	lua_pushliteral(L, "not enough memory");
	return lua_error(L);
}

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
	return WithMemoryErrors(L, [&decoder] { return decoder.Decode() ? 1 : 0; });
}

int ProtectedPushJson(lua_State* L) {
	json_t* root = static_cast<json_t*>(lua_touserdata(L, 1));
	lua_pop(L, 1);
	return JsonToLua(L, root, 0) ? 1 : 0;
}

// The Lua to JSON walk writes the text as it goes, as jansson's dump of the
// same values would read. It runs inside a protected call (an __index
// metamethod may raise an error), so its frames hold nothing that needs
// destroying: the text and the path live in the caller's Encoding.
struct Encoding {
	explicit Encoding(size_t dumpFlags) : flags(dumpFlags & ~static_cast<size_t>(JSON_EMBED)), embed((dumpFlags & JSON_EMBED) != 0) {}

	// an object member's text, from its key to the end of its value
	struct Member {
		size_t begin;
		size_t end;
		// the key's bytes in keys, for sorting
		size_t key;
		size_t keyLength;
	};

	// Refuses the whole text, for the reason scripts are given.
	void Refuse(const char* why) {
		if (!refused) reason = why;
		refused = true;
	}

	size_t flags;
	bool embed;
	bool refused = false;
	const char* reason = nullptr;
	int depth = 0;
	const void* path[KIVOJsonParser::MAX_DEPTH];
	std::string text;
	// the members of the objects open on the path, each object's above its parent's
	std::vector<Member> members;
	std::string keys;
	std::string scratch;
};

enum class Written { VALUE, NONE, NIL };

Written WriteValue(lua_State* L, int index, Encoding& encoding);

// A line break and the level's indentation, or the space between items
// that jansson's separators hold without indentation.
void WriteIndent(Encoding& encoding, int depth, bool space) {
	const unsigned width = encoding.flags & JSON_MAX_INDENT;
	if (width > 0) {
		encoding.text += '\n';
		encoding.text.append(static_cast<size_t>(depth) * width, ' ');
	} else if (space && !(encoding.flags & JSON_COMPACT)) {
		encoding.text += ' ';
	}
}

void WriteEscape(std::string& text, uint32_t unit) {
	static const char digits[] = "0123456789ABCDEF";
	const char escape[6] = {'\\', 'u', digits[(unit >> 12) & 15], digits[(unit >> 8) & 15], digits[(unit >> 4) & 15], digits[unit & 15]};
	text.append(escape, 6);
}

// The whole string, zero bytes included, quoted and escaped; false (nothing
// written) where it is not UTF-8.
[[gnu::noinline]] bool WriteString(const char* string, size_t length, Encoding& encoding) {
	std::string& text = encoding.text;
	const size_t mark = text.size();
	const auto* p = reinterpret_cast<const unsigned char*>(string);
	const auto* end = p + length;
	text += '"';
	const unsigned char* run = p;
	while (p < end) {
		if (*p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\' && !(*p == '/' && (encoding.flags & JSON_ESCAPE_SLASH))) {
			++p;
			continue;
		}
		uint32_t codePoint;
		const unsigned char* next = utf8_next_checked(p, end, codePoint);
		if (!next) {
			text.resize(mark);
			return false;
		}
		if (codePoint >= 0x80 && !(encoding.flags & JSON_ENSURE_ASCII)) {
			p = next;
			continue;
		}
		text.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
		switch (codePoint) {
		case '"': text += "\\\""; break;
		case '\\': text += "\\\\"; break;
		case '/': text += "\\/"; break;
		case '\b': text += "\\b"; break;
		case '\f': text += "\\f"; break;
		case '\n': text += "\\n"; break;
		case '\r': text += "\\r"; break;
		case '\t': text += "\\t"; break;
		default:
			if (codePoint < 0x10000) {
				WriteEscape(text, codePoint);
			} else {
				// beyond the basic plane: a surrogate pair
				WriteEscape(text, 0xD800 | ((codePoint - 0x10000) >> 10));
				WriteEscape(text, 0xDC00 | ((codePoint - 0x10000) & 0x3FF));
			}
		}
		p = next;
		run = p;
	}
	text.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
	text += '"';
	return true;
}

// Whole numbers within a signed 64-bit integer as integers, others as
// reals with jansson's precision (17 digits unless the flags say) and its
// touches: a real always shows a point or an exponent, and the exponent
// has neither a plus sign nor leading zeros.
[[gnu::noinline]] bool WriteNumber(lua_Number number, Encoding& encoding) {
	// infinities and NaN have no JSON form
	if (!std::isfinite(number)) {
		encoding.Refuse("a number is not finite");
		return false;
	}
	char buffer[64];
	double whole;
	if (std::modf(number, &whole) == 0.0 && whole >= -9223372036854775808.0 && whole < 9223372036854775808.0) {
		const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(whole));
		encoding.text.append(buffer, written.ptr);
		return true;
	}
	const int precision = static_cast<int>((encoding.flags >> 11) & 0x1F);
	char* end = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, precision ? precision : 17).ptr;
	char* exponent = std::find(buffer, end, 'e');
	if (exponent == end) {
		if (std::find(buffer, end, '.') == end) {
			*end++ = '.';
			*end++ = '0';
		}
	} else {
		// past the exponent's sign (a minus sign stays), its leading zeros
		char* sign = exponent + 1;
		char* digits = sign + 1;
		if (*sign == '-') ++sign;
		while (digits < end && *digits == '0') ++digits;
		end = std::copy(digits, end, sign);
	}
	encoding.text.append(buffer, end);
	return true;
}

// A table on the current path is inside itself; a table met twice
// elsewhere is written once per place.
bool EnterTable(lua_State* L, int index, Encoding& encoding) {
	const void* table = lua_topointer(L, index);
	for (int i = 0; i < encoding.depth; ++i) {
		if (encoding.path[i] == table) {
			encoding.Refuse("a table is inside itself");
			return false;
		}
	}
	if (encoding.depth >= KIVOJsonParser::MAX_DEPTH || !lua_checkstack(L, 3)) {
		encoding.Refuse("tables nest too deep");
		return false;
	}
	encoding.path[encoding.depth++] = table;
	return true;
}

// The elements up to the first that is nil or has no JSON form.
void WriteArray(lua_State* L, int index, Encoding& encoding, bool brackets) {
	std::string& text = encoding.text;
	const int depth = encoding.depth - 1;
	if (brackets) text += '[';
	int i = 1;
	for (; !encoding.refused; ++i) {
		const size_t mark = text.size();
		if (i > 1) text += ',';
		WriteIndent(encoding, depth + 1, i > 1);
		lua_pushinteger(L, i);
		lua_gettable(L, index);
		const Written written = WriteValue(L, lua_gettop(L), encoding);
		lua_pop(L, 1);
		if (written != Written::VALUE) {
			text.resize(mark);
			break;
		}
	}
	if (i > 1) WriteIndent(encoding, depth, false);
	if (brackets) text += ']';
}

// An object's members sorted by their keys' bytes.
[[gnu::noinline]] void SortMembers(Encoding& encoding, size_t first, size_t begin) {
	std::vector<Encoding::Member>& members = encoding.members;
	const auto from = members.begin() + static_cast<std::ptrdiff_t>(first);
	const std::string& keys = encoding.keys;
	std::stable_sort(from, members.end(), [&keys](const Encoding::Member& a, const Encoding::Member& b) {
		return std::string_view(keys).substr(a.key, a.keyLength) < std::string_view(keys).substr(b.key, b.keyLength);
	});
	std::string& scratch = encoding.scratch;
	scratch.clear();
	const int depth = encoding.depth - 1;
	std::swap(encoding.text, scratch);
	for (auto member = from; member != members.end(); ++member) {
		if (member != from) encoding.text += ',';
		WriteIndent(encoding, depth + 1, member != from);
		encoding.text.append(scratch, member->begin, member->end - member->begin);
	}
	std::swap(encoding.text, scratch);
	encoding.text.replace(begin, std::string::npos, scratch);
}

// Members of string keys whose values have a JSON form, in the table's own
// order; a key that is not UTF-8 refuses the text.
void WriteObject(lua_State* L, int index, Encoding& encoding, bool braces) {
	std::string& text = encoding.text;
	const int depth = encoding.depth - 1;
	const bool sort = (encoding.flags & JSON_SORT_KEYS) != 0;
	const char* separator = (encoding.flags & JSON_COMPACT) ? ":" : ": ";
	if (braces) text += '{';
	const size_t begin = text.size();
	const size_t first = encoding.members.size();
	const size_t keys = encoding.keys.size();
	lua_pushnil(L);
	while (lua_next(L, index)) {
		if (lua_type(L, -2) == LUA_TSTRING) {
			const size_t mark = text.size();
			const bool later = encoding.members.size() > first;
			if (later) text += ',';
			WriteIndent(encoding, depth + 1, later);
			const size_t memberBegin = text.size();
			size_t length;
			const char* key = lua_tolstring(L, -2, &length);
			const bool keyWritten = WriteString(key, length, encoding);
			if (keyWritten) text += separator;
			// the value is walked even under a key that is not UTF-8: a
			// metamethod's error there still reaches the caller
			const bool valueWritten = WriteValue(L, lua_gettop(L), encoding) == Written::VALUE;
			// a member without a JSON form is left out whatever its key
			if (valueWritten && !keyWritten) encoding.Refuse("a key is not UTF-8");
			const bool written = valueWritten && keyWritten;
			if (!written) {
				text.resize(mark);
			} else {
				encoding.members.push_back({memberBegin, text.size(), encoding.keys.size(), sort ? length : 0});
				if (sort) encoding.keys.append(key, length);
			}
		}
		lua_pop(L, 1);
		if (encoding.refused) {
			lua_pop(L, 1); // the key of the walk cut short
			break;
		}
	}
	if (!encoding.refused && encoding.members.size() > first) {
		// the members' own text moved, what stands between them written anew
		if (sort) SortMembers(encoding, first, begin);
		WriteIndent(encoding, depth, false);
	}
	encoding.members.resize(first);
	encoding.keys.resize(keys);
	if (braces) text += '}';
}
// A table as an array when its length is not zero, otherwise as an object;
// refused (the whole text with it) when it is inside itself or too deep.
void WriteTable(lua_State* L, int index, Encoding& encoding, bool brackets) {
	if (!EnterTable(L, index, encoding)) {
		encoding.refused = true;
		return;
	}
	if (lua_objlen(L, index) != 0) {
		WriteArray(L, index, encoding, brackets);
	} else {
		WriteObject(L, index, encoding, brackets);
	}
	--encoding.depth;
}

Written WriteValue(lua_State* L, int index, Encoding& encoding) {
	switch (lua_type(L, index)) {
	case LUA_TNIL:
		return Written::NIL;
	case LUA_TBOOLEAN:
		encoding.text += lua_toboolean(L, index) ? "true" : "false";
		return Written::VALUE;
	case LUA_TNUMBER:
		return WriteNumber(lua_tonumber(L, index), encoding) ? Written::VALUE : Written::NONE;
	case LUA_TSTRING: {
		size_t length;
		const char* string = lua_tolstring(L, index, &length);
		if (WriteString(string, length, encoding)) return Written::VALUE;
		encoding.Refuse("a string is not UTF-8");
		return Written::NONE;
	}
	case LUA_TTABLE:
		WriteTable(L, index, encoding, true);
		return encoding.refused ? Written::NONE : Written::VALUE;
	case LUA_TLIGHTUSERDATA:
		// the class's JSON_NULL: a null a table can hold, where nil ends an
		// array and leaves a member out
		if (lua_touserdata(L, index) != nullptr) return Written::NONE;
		encoding.text += "null";
		return Written::VALUE;
	default:
		return Written::NONE;
	}
}

int ProtectedEncode(lua_State* L) {
	Encoding& encoding = *static_cast<Encoding*>(lua_touserdata(L, 1));
	// the outer brackets or braces are left out when the flags say
	return WithMemoryErrors(L, [L, &encoding] {
		WriteTable(L, 2, encoding, !encoding.embed);
		return 0;
	});
}

} // namespace

KIVOLuaClass* KIVOJsonParser::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOJsonParser>::Get();
}

void KIVOJsonParser::RegisterLuaType() {
	// jansson allocates through the qx_ functions, from an arena while a document is read
	json_set_alloc_funcs(JsonArena::Allocate, JsonArena::Free);
	KIVOLuaSingletonClass<KIVOJsonParser>::Get()->FinishRegistration();
}

void KIVOJsonParser::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "JSON_NULL", static_cast<void*>(nullptr));
	state.SetField(-1, "JSON_INDENT", static_cast<int32_t>(JSON_INDENT(4)));
	state.SetField(-1, "JSON_COMPACT", static_cast<int32_t>(JSON_COMPACT));
	state.SetField(-1, "JSON_ENSURE_ASCII", static_cast<int32_t>(JSON_ENSURE_ASCII));
	state.SetField(-1, "JSON_SORT_KEYS", static_cast<int32_t>(JSON_SORT_KEYS));
	state.SetField(-1, "JSON_PRESERVE_ORDER", static_cast<int32_t>(JSON_PRESERVE_ORDER));
	state.SetField(-1, "JSON_ENCODE_ANY", static_cast<int32_t>(JSON_ENCODE_ANY));
	const luaL_Reg functions[] = {
		{"decode", _decode},
		{"encode", _encode},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

bool KIVOJsonParser::PushJson(KIVOLuaState& state, json_t* value) {
	const int top = state.TopIndex();
	if (JsonToLua(state, value, 0)) return true;
	state.RestoreTop(top);
	return false;
}

int KIVOJsonParser::_decode(lua_State* L) {
	KIVOLuaState state(L);
	if (!state.HasTypeAt(1, LUA_TSTRING)) return 0;
	size_t length = 0;
	const char* text = lua_tolstring(L, 1, &length);
	return Decode(L, text, length);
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

bool KIVOJsonParser::EncodeTable(lua_State* L, int index, size_t flags, std::string& text, int& status, const char** reason) {
	status = 0;
	if (reason) *reason = lua_type(L, index) != LUA_TTABLE ? "the value is not a table" : "tables nest too deep";
	if (lua_type(L, index) != LUA_TTABLE || !lua_checkstack(L, 3)) return false;
	if (index < 0) index = lua_gettop(L) + 1 + index;
	Encoding encoding(flags);
	lua_pushcfunction(L, ProtectedEncode);
	lua_pushlightuserdata(L, &encoding);
	lua_pushvalue(L, index);
	status = lua_pcall(L, 2, 0, 0);
	if (reason) *reason = encoding.reason;
	if (status != 0 || encoding.refused) return false;
	text.swap(encoding.text);
	return true;
}

int KIVOJsonParser::_encode(lua_State* L) {
	if (lua_type(L, 1) != LUA_TTABLE) return 0;
	// the flags as the 32-bit word jansson took on the original platform
	return Encode(L, 1, static_cast<uint32_t>(KIVOLuaState(L).ReadValue<int32_t>(2, 0)));
}

int KIVOJsonParser::Encode(lua_State* L, int index, size_t flags) {
	if (index < 0) index = lua_gettop(L) + 1 + index;
	if (!lua_checkstack(L, 2)) luaL_error(L, "stack overflow");
	// made before the text is held: the text's own push runs protected
	KIVOLuaProtectedStep step(L);
	int status;
	bool encoded;
	const char* reason = nullptr;
	{
		std::string text;
		encoded = EncodeTable(L, index, flags, text, status, &reason);
		if (encoded) {
			step.Run([L, &text] {
				lua_pushlstring(L, text.data(), text.size());
				return 1;
			});
		}
	}
	// an error of the script's own metamethods, or a memory error, is
	// passed on with nothing of ours left to let go
	if (status != 0) return lua_error(L);
	if (encoded) return step.Return();
	step.Return();
	lua_pushnil(L);
	lua_pushstring(L, reason);
	return 2;
}
