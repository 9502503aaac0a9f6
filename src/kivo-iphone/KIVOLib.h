#ifndef KIVO_LIB_H
#define KIVO_LIB_H

#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <utility>
#include <vector>

struct lua_State;

// The values the services hand between Lua and the platform: text, number,
// byte data, date, error, array, dictionary (kept in insertion order) and
// any other object. A value of kind NONE is no object at all.
class KIVOLibValue {
public:
	enum class Kind { NONE, OTHER, TEXT, NUMBER, DATA, DATE, ERROR, ARRAY, DICTIONARY };

	using Array = std::vector<KIVOLibValue>;
	using Entry = std::pair<KIVOLibValue, KIVOLibValue>;

	// Nesting deeper than this converts to no object, either way.
	static constexpr int MAX_DEPTH = 200;

	KIVOLibValue() = default;

	// an object without a Lua form, such as the null object or a URL
	static KIVOLibValue Other();
	static KIVOLibValue Text(const STLString& text);
	static KIVOLibValue Number(double number);
	// a boolean stored in a number: 1 or 0
	static KIVOLibValue Boolean(bool flag);
	static KIVOLibValue Data(const void* bytes, size_t size);
	// seconds since 1970-01-01 00:00 UTC
	static KIVOLibValue Date(double seconds);
	// an error with its localized description, or without one
	static KIVOLibValue Error(const char* description);
	static KIVOLibValue EmptyArray();
	static KIVOLibValue EmptyDictionary();

	Kind GetKind() const { return mKind; }
	bool IsObject() const { return mKind != Kind::NONE; }
	const STLString& GetText() const { return mText; }
	double GetNumber() const { return mNumber; }
	const Array& GetArray() const { return mArray; }
	const std::vector<Entry>& GetEntries() const { return mEntries; }

	// Arrays: appends an element. Dictionaries: sets the value of a key,
	// replacing the value of an equal key in its place.
	void Append(const KIVOLibValue& element);
	void Set(const KIVOLibValue& key, const KIVOLibValue& value);
	// the value of an equal key; null when there is none
	const KIVOLibValue* Find(const KIVOLibValue& key) const;

	bool operator==(const KIVOLibValue& other) const;
	bool operator!=(const KIVOLibValue& other) const { return !(*this == other); }

	// Pushes exactly one value: text (to its first NUL) as a string, nil
	// when it is not UTF-8; numbers; data as a string of its length; a date
	// as ISO 8601 text; an error's description; arrays and dictionaries as
	// new tables (see the source); anything else nil.
	void ToLua(lua_State* L) const;

	// The value at a stack position (absolute or relative) by its Lua type:
	// a number, a UTF-8 string as text, a table as a dictionary; no object
	// for anything else. The stack is left as it was.
	static KIVOLibValue FromLua(lua_State* L, int index);
	// Adds the pairs of the table at index to this dictionary; a non-table
	// adds nothing. A pair whose key or value gives no object is left out,
	// as is a table met again on its own path or nested too deep.
	void FillFromLua(lua_State* L, int index);

	// Typed getters of a dictionary: numbers and text answer all of them;
	// a missing key, or an object of another kind, gives the fallback.
	bool BoolForKey(const char* key, bool fallback) const;
	double DoubleForKey(const char* key, double fallback) const;
	float FloatForKey(const char* key, float fallback) const;
	int32_t IntForKey(const char* key, int32_t fallback) const;
	int64_t Int64ForKey(const char* key, int64_t fallback) const;

private:
	void PushToLua(lua_State* L, int depth) const;
	bool FillFromLuaAt(lua_State* L, int index, std::vector<const void*>& path);
	static KIVOLibValue FromLuaAt(lua_State* L, int index, std::vector<const void*>& path);
	const KIVOLibValue* NumberOrTextForKey(const char* key) const;

	Kind mKind = Kind::NONE;
	STLString mText;
	double mNumber = 0.0;
	bool mHasText = false;
	Array mArray;
	std::vector<Entry> mEntries;
};

namespace KIVOLib {

// ISO 8601 text of a date in the machine's time zone: "yyyy-MM-ddTHH:mm:ss"
// then "Z" for a zero offset, else the signed offset as hhmm ("-0530").
STLString ISO8601StringFromDate(double seconds);
// A calendar date, with or without a time and a zone (local when none);
// false when the text does not read as one.
bool DateFromISO8601String(const char* text, double& seconds);

// the text itself, or "" for null
const char* Affirm(const char* text);

// Whether the bytes are UTF-8 (NUL characters allowed).
bool IsUTF8(const char* bytes, size_t size);

} // namespace KIVOLib

#endif
