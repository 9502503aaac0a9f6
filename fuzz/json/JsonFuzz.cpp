// JSON decode and encode, against jansson. The engine's decode must accept
// exactly what jansson loads (with the engine's flag: text after the first
// value ignored) and give the same values, nulls as holes; encoding what was
// decoded must give the text jansson dumps for the same values with the same
// flags (keys sorted, since the two walk a table in different orders).
#include "FuzzCheck.h"

#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-util/AKUUtil.h"
#include "kivo-util/KIVOJsonParser.h"
#include "kivo-util/JanssonOracle.h"

#include <jansson.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Seventeen significant digits tell any two different doubles apart, and minus zero prints as
// "-0", so equal text means the same number. The longest result, with sign, point and a
// three-digit exponent, fits well within 40 bytes.
std::string NumberText(double number) {
	char buffer[40];
	snprintf(buffer, sizeof buffer, "%.17g", number);
	return buffer;
}

// Sorts the caller's vector in place, so the order in which lua_next or jansson walked the members
// no longer shows in the text.
std::string Keyed(std::vector<std::pair<std::string, std::string>>& members) {
	std::sort(members.begin(), members.end());
	std::string text = "{";
	for (const auto& member : members) text += "[" + member.first + "]=" + member.second + ";";
	return text + "}";
}

// The length and the "s" keep the string key "1" (s1:) apart from the number key 1 (n1).
std::string StringText(const char* bytes, size_t length) {
	return "s" + std::to_string(length) + ":" + FuzzPrintable(bytes, length, length);
}

// The Lua value jansson's document stands for, in one canonical text.
std::string JsonCanon(json_t* value) {
	switch (json_typeof(value)) {
	case JSON_OBJECT: {
		std::vector<std::pair<std::string, std::string>> members;
		const char* key;
		json_t* member;
		json_object_foreach(value, key, member) {
			// A nil value leaves no entry in a Lua table, so null members are dropped here too.
			if (!json_is_null(member)) members.emplace_back(StringText(key, strlen(key)), JsonCanon(member));
		}
		return Keyed(members);
	}
	case JSON_ARRAY: {
		std::vector<std::pair<std::string, std::string>> members;
		for (size_t i = 0; i < json_array_size(value); ++i) {
			json_t* element = json_array_get(value, i);
			// Positions count from 1 and a null keeps its place: [5,null,7] becomes
			// {[n1]=n5;[n3]=n7;}.
			if (!json_is_null(element)) members.emplace_back("n" + NumberText(double(i + 1)), JsonCanon(element));
		}
		return Keyed(members);
	}
	case JSON_STRING:
		return StringText(json_string_value(value), json_string_length(value));
	case JSON_INTEGER:
		// Lua holds the number as a double, so the integer is rounded the same way before
		// comparing: 9007199254740993 becomes 9007199254740992.
		return "n" + NumberText(static_cast<double>(json_integer_value(value)));
	case JSON_REAL:
		return "n" + NumberText(json_real_value(value));
	case JSON_TRUE:
		return "true";
	case JSON_FALSE:
		return "false";
	default:
		return "nil";
	}
}

// The index must be absolute, since the walk pushes keys and values that would shift a relative
// one; the recursion passes lua_gettop for that reason.
std::string LuaCanon(lua_State* L, int index) {
	switch (lua_type(L, index)) {
	case LUA_TTABLE: {
		std::vector<std::pair<std::string, std::string>> members;
		lua_checkstack(L, 4);
		lua_pushnil(L);
		while (lua_next(L, index)) {
			std::string key;
			// The type is tested first because lua_tolstring turns a number key into a string in
			// place, which would confuse the next lua_next.
			if (lua_type(L, -2) == LUA_TNUMBER) {
				key = "n" + NumberText(lua_tonumber(L, -2));
			} else {
				size_t length;
				const char* bytes = lua_tolstring(L, -2, &length);
				key = StringText(bytes, length);
			}
			members.emplace_back(key, LuaCanon(L, lua_gettop(L)));
			lua_pop(L, 1);
		}
		return Keyed(members);
	}
	case LUA_TSTRING: {
		size_t length;
		const char* bytes = lua_tolstring(L, index, &length);
		return StringText(bytes, length);
	}
	case LUA_TNUMBER:
		return "n" + NumberText(lua_tonumber(L, index));
	case LUA_TBOOLEAN:
		return lua_toboolean(L, index) ? "true" : "false";
	default:
		// JsonCanon gives no text starting with "a ", so a value of another type always shows up
		// as a difference.
		return std::string("a ") + lua_typename(L, lua_type(L, index));
	}
}

struct Text {
	const uint8_t* data;
	size_t size;
};

// Runs under lua_pcall, so a Lua error comes back as a status. Clearing the stack drops only the
// light userdata; the Text it points to lives in the caller's frame.
int Decode(lua_State* L) {
	const Text* text = static_cast<const Text*>(lua_touserdata(L, 1));
	lua_settop(L, 0);
	return KIVOJsonParser::Decode(L, reinterpret_cast<const char*>(text->data), text->size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(AKUUtilSetupContext);
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_State* L = state;
	const int top = lua_gettop(L);

	json_error_t error;
	json_t* document = json_loadb(reinterpret_cast<const char*>(data), size, JSON_DISABLE_EOF_CHECK, &error);

	Text text{data, size};
	lua_pushcfunction(L, Decode);
	lua_pushlightuserdata(L, &text);
	// Two results are asked for, so top + 1 always exists, padded with nil if need be.
	if (lua_pcall(L, 1, 2, 0) != 0) {
		// only memory can fail here
		json_decref(document);
		lua_settop(L, top);
		return 0;
	}
	const bool decoded = !lua_isnil(L, top + 1);
	FuzzExpectVerdict("whether the text decodes", decoded, "", document != nullptr, document ? "" : error.text);
	if (!decoded) {
		lua_settop(L, top);
		return 0;
	}
	FuzzExpectSame("the decoded values", LuaCanon(L, top + 1), JsonCanon(document));
	json_decref(document);

	// the flags come from the length, so every document meets each set
	static const size_t kFlags[] = {JSON_COMPACT | JSON_SORT_KEYS, JSON_INDENT(2) | JSON_SORT_KEYS,
		JSON_ENSURE_ASCII | JSON_SORT_KEYS | JSON_COMPACT, JSON_ESCAPE_SLASH | JSON_SORT_KEYS | JSON_REAL_PRECISION(6)};
	// Ignored trailing text still counts: "[1]" takes set 3, and "[1] " with one space more takes
	// set 0 for the same values.
	const size_t flags = kFlags[size % 4];
	std::string encoded;
	int status = 0;
	const char* reason = nullptr;
	const bool engineEncodes = KIVOJsonParser::EncodeTable(L, top + 1, flags, encoded, status, &reason);
	// The expected text is made from the same Lua table, as the jansson document is already
	// released. EncodeTable must set a reason when it returns false with status 0, because a null
	// pointer cannot be appended to the string.
	if (status == 0) {
		FuzzExpectSame("encoding the decoded values", engineEncodes ? encoded : std::string("(none): ") + reason,
			JanssonText(L, top + 1, flags));
	}
	// Restores the stack height found at the start, so results do not pile up from one input to
	// the next.
	lua_settop(L, top);
	return 0;
}
