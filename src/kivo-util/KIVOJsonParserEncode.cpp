// Lua tables to JSON text, written as jansson's dump of the same values reads.
#include "kivo-util/KIVOJsonParser.h"

#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-util/streams/QXUtf8.h"

#include <jansson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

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
	return KIVOWithMemoryErrors(L, [L, &encoding] {
		WriteTable(L, 2, encoding, !encoding.embed);
		return 0;
	});
}

} // namespace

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
