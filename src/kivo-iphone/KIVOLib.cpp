/*
 * Carries values between Lua and the platform as one tagged type, whose kind decides which of the
 * text, number, array and entry fields counts. ToLua and FromLua walk nested values recursively,
 * with a depth limit both ways and a path of open tables on the way in; what cannot cross becomes
 * nil or no object. The typed getters share one lookup and then convert the number or text they
 * find. The free functions at the end turn dates into ISO 8601 text and back through GLib, and
 * check UTF-8, which decides whether text crosses at all.
 */
#include "kivo-iphone/KIVOLib.h"

#include "qx-util/maths/QXSaturate.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lua.h>
}

namespace {

// text read the way the platform's strings read themselves as numbers: the
// leading number after white space, 0 when there is none
double TextToDouble(const STLString& text) {
	// What follows the number is ignored: "12.5px" gives 12.5.
	return strtod(text.c_str(), nullptr);
}

int64_t TextToInt64(const STLString& text) {
	errno = 0;
	// strtoll saturates on overflow, as the platform's reading does
	return strtoll(text.c_str(), nullptr, 10);
}

bool TextToBool(const STLString& text) {
	const char* c = text.c_str();
	while (isspace(static_cast<unsigned char>(*c))) ++c;
	// After one sign and the leading zeros a single character decides: "007" stops at 7 and is
	// true, while "-0" runs to the end and is false.
	if (*c == '+' || *c == '-') ++c;
	while (*c == '0') ++c;
	// strchr also finds the NUL that ends its set, so an exhausted text needs the second test to
	// come out false.
	return strchr("YyTt123456789", *c) != nullptr && *c != '\0';
}

} // namespace

KIVOLibValue KIVOLibValue::Other() {
	KIVOLibValue value;
	value.mKind = Kind::OTHER;
	return value;
}

KIVOLibValue KIVOLibValue::Text(const STLString& text) {
	KIVOLibValue value;
	value.mKind = Kind::TEXT;
	value.mText = text;
	value.mHasText = true;
	return value;
}

KIVOLibValue KIVOLibValue::Number(double number) {
	KIVOLibValue value;
	value.mKind = Kind::NUMBER;
	value.mNumber = number;
	return value;
}

KIVOLibValue KIVOLibValue::Boolean(bool flag) {
	// The result equals Number(1) or Number(0) and reaches Lua as a number, where even 0 counts as
	// true.
	return Number(flag ? 1.0 : 0.0);
}

KIVOLibValue KIVOLibValue::Data(const void* bytes, size_t size) {
	KIVOLibValue value;
	value.mKind = Kind::DATA;
	value.mText.assign(static_cast<const char*>(bytes), size);
	return value;
}

KIVOLibValue KIVOLibValue::Date(double seconds) {
	KIVOLibValue value;
	value.mKind = Kind::DATE;
	value.mNumber = seconds;
	return value;
}

KIVOLibValue KIVOLibValue::Error(const char* description) {
	KIVOLibValue value;
	value.mKind = Kind::ERROR;
	// A null description is kept apart from an empty one: the first reaches Lua as nil, the second
	// as an empty string.
	value.mHasText = description != nullptr;
	if (description) value.mText = description;
	return value;
}

KIVOLibValue KIVOLibValue::EmptyArray() {
	KIVOLibValue value;
	value.mKind = Kind::ARRAY;
	return value;
}

KIVOLibValue KIVOLibValue::EmptyDictionary() {
	KIVOLibValue value;
	value.mKind = Kind::DICTIONARY;
	return value;
}

void KIVOLibValue::Append(const KIVOLibValue& element) {
	if (mKind == Kind::ARRAY) mArray.push_back(element);
}

void KIVOLibValue::Set(const KIVOLibValue& key, const KIVOLibValue& value) {
	// Entries are added nowhere else, so a stored key or value is never of kind NONE.
	if (mKind != Kind::DICTIONARY || !key.IsObject() || !value.IsObject()) return;
	// The search is linear, so filling a dictionary with n distinct keys takes on the order of n
	// squared comparisons. A NaN key equals nothing, itself included, and is appended each time.
	for (Entry& entry : mEntries) {
		if (entry.first == key) {
			entry.second = value;
			return;
		}
	}
	mEntries.emplace_back(key, value);
}

// The pointer aims into this dictionary's entries, so a later Set that appends may leave it
// dangling.
const KIVOLibValue* KIVOLibValue::Find(const KIVOLibValue& key) const {
	for (const Entry& entry : mEntries) {
		if (entry.first == key) return &entry.second;
	}
	return nullptr;
}

bool KIVOLibValue::operator==(const KIVOLibValue& other) const {
	if (mKind != other.mKind) return false;
	switch (mKind) {
	case Kind::NONE:
	case Kind::OTHER:
		// Two values of kind OTHER cannot be told apart, so as keys they share one entry.
		return true;
	case Kind::TEXT:
	case Kind::DATA:
		return mText == other.mText;
	case Kind::NUMBER:
	case Kind::DATE:
		return mNumber == other.mNumber;
	case Kind::ERROR:
		return mHasText == other.mHasText && mText == other.mText;
	case Kind::ARRAY:
		return mArray == other.mArray;
	case Kind::DICTIONARY:
		// With the sizes equal, it is enough to find each entry of one side in the other;
		// insertion order plays no part, so a=1, b=2 equals b=2, a=1.
		if (mEntries.size() != other.mEntries.size()) return false;
		for (const Entry& entry : mEntries) {
			const KIVOLibValue* found = other.Find(entry.first);
			if (!found || *found != entry.second) return false;
		}
		return true;
	}
	return false;
}

void KIVOLibValue::ToLua(lua_State* L) const {
	if (!lua_checkstack(L, 1)) return;
	PushToLua(L, 0);
}

void KIVOLibValue::PushToLua(lua_State* L, int depth) const {
	switch (mKind) {
	case Kind::TEXT:
		if (KIVOLib::IsUTF8(mText.data(), mText.size())) {
			lua_pushstring(L, mText.c_str());
		} else {
			lua_pushnil(L);
		}
		return;
	case Kind::NUMBER:
		lua_pushnumber(L, mNumber);
		return;
	case Kind::DATA:
		lua_pushlstring(L, mText.data(), mText.size());
		return;
	case Kind::DATE:
		// A date that cannot be formatted arrives as an empty string, not as nil.
		lua_pushstring(L, KIVOLib::ISO8601StringFromDate(mNumber).c_str());
		return;
	case Kind::ERROR:
		if (mHasText) {
			lua_pushstring(L, mText.c_str());
		} else {
			lua_pushnil(L);
		}
		return;
	case Kind::ARRAY:
	case Kind::DICTIONARY:
		break;
	default:
		lua_pushnil(L);
		return;
	}
	// a table, its key and its value on top of what the caller reserved
	if (depth >= MAX_DEPTH || !lua_checkstack(L, 3)) {
		// The outermost table has depth 0, so 200 levels are built and a table on the next one
		// becomes nil.
		lua_pushnil(L);
		return;
	}
	lua_newtable(L);
	if (mKind == Kind::ARRAY) {
		// an element that pushes nil leaves its key absent; the next keep their places
		double counter = 1.0;
		for (const KIVOLibValue& element : mArray) {
			lua_pushnumber(L, counter);
			counter += 1.0;
			element.PushToLua(L, depth + 1);
			// Takes the key and the value off again, which leaves the table on top for the next
			// round.
			lua_settable(L, -3);
		}
		return;
	}
	for (const Entry& entry : mEntries) {
		const KIVOLibValue& key = entry.first;
		if (key.mKind != Kind::TEXT && key.mKind != Kind::NUMBER) continue;
		key.PushToLua(L, depth + 1);
		// Lua takes neither nil nor NaN as a key
		if (lua_isnil(L, -1) || (key.mKind == Kind::NUMBER && std::isnan(key.mNumber))) {
			// The refused key is already on the stack and has to come off, or the next
			// lua_settable would not find the table at -3.
			lua_pop(L, 1);
			continue;
		}
		entry.second.PushToLua(L, depth + 1);
		lua_settable(L, -3);
	}
}

KIVOLibValue KIVOLibValue::FromLua(lua_State* L, int index) {
	std::vector<const void*> path;
	return FromLuaAt(L, index, path);
}

KIVOLibValue KIVOLibValue::FromLuaAt(lua_State* L, int index, std::vector<const void*>& path) {
	// Switching on lua_type keeps the string "12" a text. It also keeps lua_tolstring away from
	// numbers: that call turns a number into a string in place, which would confuse lua_next when
	// the number is a key.
	switch (lua_type(L, index)) {
	case LUA_TNUMBER:
		return Number(lua_tonumber(L, index));
	case LUA_TSTRING: {
		size_t size = 0;
		const char* text = lua_tolstring(L, index, &size);
		if (!KIVOLib::IsUTF8(text, size)) return KIVOLibValue();
		// Built with its length, so NULs inside the Lua string survive in the value.
		return Text(STLString(text, size));
	}
	case LUA_TTABLE: {
		// Sequences become dictionaries too: a table of "a" and "b" gives the entries 1 = "a" and
		// 2 = "b".
		KIVOLibValue dictionary = EmptyDictionary();
		if (!dictionary.FillFromLuaAt(L, index, path)) return KIVOLibValue();
		return dictionary;
	}
	default:
		return KIVOLibValue();
	}
}

void KIVOLibValue::FillFromLua(lua_State* L, int index) {
	if (mKind != Kind::DICTIONARY) return;
	std::vector<const void*> path;
	// With an empty path only a stack that cannot grow makes this fail, and then nothing has been
	// added.
	FillFromLuaAt(L, index, path);
}

// Recurses through FromLuaAt for nested tables; false tells it that the table converts to nothing,
// so the pair holding it is dropped. With five slots in use, index -1 becomes 5, while
// pseudo-indices stay as they are.
bool KIVOLibValue::FillFromLuaAt(lua_State* L, int index, std::vector<const void*>& path) {
	// made absolute before anything is pushed, so relative positions keep
	// addressing the table
	if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
	if (lua_type(L, index) != LUA_TTABLE) return true;
	// a table that holds itself, or nests without end, converts to nothing
	const void* table = lua_topointer(L, index);
	// The path holds just the tables being read now, from the outermost inwards. A table that two
	// siblings share is therefore converted twice, while one that contains itself is cut off.
	if (path.size() >= static_cast<size_t>(MAX_DEPTH) || std::find(path.begin(), path.end(), table) != path.end()) {
		return false;
	}
	if (!lua_checkstack(L, 3)) return false;
	path.push_back(table);
	lua_pushnil(L);
	while (lua_next(L, index) != 0) {
		const KIVOLibValue key = FromLuaAt(L, -2, path);
		if (key.IsObject()) {
			const KIVOLibValue value = FromLuaAt(L, -1, path);
			if (value.IsObject()) Set(key, value);
		}
		// Drops the value but leaves the key, from which lua_next finds the following pair.
		lua_pop(L, 1);
	}
	path.pop_back();
	return true;
}

const KIVOLibValue* KIVOLibValue::NumberOrTextForKey(const char* key) const {
	// The lookup is by text, and equality compares kinds first, so an entry under the number 1 is
	// not found by "1".
	const KIVOLibValue* value = Find(Text(key ? key : ""));
	if (!value || (value->mKind != Kind::NUMBER && value->mKind != Kind::TEXT)) return nullptr;
	return value;
}

bool KIVOLibValue::BoolForKey(const char* key, bool fallback) const {
	const KIVOLibValue* value = NumberOrTextForKey(key);
	if (!value) return fallback;
	return value->mKind == Kind::NUMBER ? value->mNumber != 0.0 : TextToBool(value->mText);
}

double KIVOLibValue::DoubleForKey(const char* key, double fallback) const {
	const KIVOLibValue* value = NumberOrTextForKey(key);
	if (!value) return fallback;
	return value->mKind == Kind::NUMBER ? value->mNumber : TextToDouble(value->mText);
}

float KIVOLibValue::FloatForKey(const char* key, float fallback) const {
	const KIVOLibValue* value = NumberOrTextForKey(key);
	if (!value) return fallback;
	return static_cast<float>(value->mKind == Kind::NUMBER ? value->mNumber : TextToDouble(value->mText));
}

int32_t KIVOLibValue::IntForKey(const char* key, int32_t fallback) const {
	const KIVOLibValue* value = NumberOrTextForKey(key);
	if (!value) return fallback;
	if (value->mKind == Kind::NUMBER) return QXSaturate<int32_t>(value->mNumber);
	// Reads whole numbers only: "12.9" gives 12 and "1e3" gives 1, where DoubleForKey reads 1000.
	const int64_t number = TextToInt64(value->mText);
	// Clamped while still 64 bits wide, so "3000000000" gives 2147483647 and does not wrap.
	return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(number, INT32_MIN), INT32_MAX));
}

int64_t KIVOLibValue::Int64ForKey(const char* key, int64_t fallback) const {
	const KIVOLibValue* value = NumberOrTextForKey(key);
	if (!value) return fallback;
	// Text goes straight to 64 bits with no double between, so whole numbers beyond 2^53 keep
	// their last digits.
	return value->mKind == Kind::NUMBER ? QXSaturate<int64_t>(value->mNumber) : TextToInt64(value->mText);
}

namespace KIVOLib {

STLString ISO8601StringFromDate(double seconds) {
	if (!std::isfinite(seconds)) return STLString();
	// Rounding down, not towards zero, keeps times before 1970 in their own second: -0.5 becomes
	// -1, which is 23:59:59 UTC and not midnight.
	GDateTime* date = g_date_time_new_from_unix_local(QXSaturate<int64_t>(std::floor(seconds)));
	if (!date) return STLString();
	gchar* text = g_date_time_format(date, "%Y-%m-%dT%H:%M:%S");
	STLString result = text ? text : "";
	g_free(text);
	// the offset in whole minutes
	const int64_t minutes = g_date_time_get_utc_offset(date) / G_TIME_SPAN_MINUTE;
	g_date_time_unref(date);
	if (minutes == 0) return STLString(result + "Z");
	// The sign is split off so that it does not show up in both parts: -330 minutes gives 330 / 60
	// = 5 and 330 % 60 = 30, hence "-0530".
	const int64_t magnitude = minutes < 0 ? -minutes : minutes;
	char zone[16];
	snprintf(zone, sizeof(zone), "%c%02d%02d", minutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
		static_cast<int>(magnitude % 60));
	return STLString(result + zone);
}

bool DateFromISO8601String(const char* text, double& seconds) {
	if (!text) return false;
	STLString input = text;
	// a calendar date alone is its midnight
	if (input.find('T') == STLString::npos && input.find('t') == STLString::npos) input += "T00:00:00";
	GTimeZone* local = g_time_zone_new_local();
	GDateTime* date = g_date_time_new_from_iso8601(input.c_str(), local);
	g_time_zone_unref(local);
	// On failure the caller's seconds stay as they were.
	if (!date) return false;
	// The Unix time is in whole seconds, so the fraction is added back: 250000 microseconds give
	// 0.25.
	seconds = static_cast<double>(g_date_time_to_unix(date)) + g_date_time_get_microsecond(date) / 1e6;
	g_date_time_unref(date);
	return true;
}

const char* Affirm(const char* text) {
	return text ? text : "";
}

bool IsUTF8(const char* bytes, size_t size) {
	// Decided before the pointer is used, so bytes may be null when size is 0.
	if (size == 0) return true;
	// GLib's check refuses NUL, which the platform's strings may hold
	size_t start = 0;
	// Each stretch between NULs is checked by itself: five bytes "ab", NUL, "cd" give the
	// stretches 0 to 2 and 3 to 5. When the last byte is a NUL, start equals size, memchr searches
	// nothing and the answer is true.
	while (start <= size) {
		const void* nul = memchr(bytes + start, '\0', size - start);
		const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
		if (end > start && !g_utf8_validate(bytes + start, static_cast<gssize>(end - start), nullptr)) return false;
		if (!nul) return true;
		start = end + 1;
	}
	return true;
}

} // namespace KIVOLib
