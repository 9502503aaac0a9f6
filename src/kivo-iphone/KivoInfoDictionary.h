#ifndef KIVO_INFO_DICTIONARY_H
#define KIVO_INFO_DICTIONARY_H

#include "qx-util/STLString.h"

#include <map>

// The application's information dictionary: info.json beside main.lua, a
// JSON object of strings and booleans. A key whose value has another type
// reads as missing.
class KivoInfoDictionary {
public:
	// larger files are refused: the dictionary holds a few short values
	static const size_t kMaxFileSize = 64 * 1024;

	// False, with the reason in error, when the file is too large or not a
	// JSON object; a missing file is an empty dictionary and true.
	bool Load(const char* path, STLString& error);
	bool ParseText(const STLString& text, STLString& error);

	// null when missing or not a string
	const char* String(const char* key) const;
	// false when missing or not a boolean
	bool Bool(const char* key) const;

private:
	std::map<STLString, STLString> mStrings;
	std::map<STLString, bool> mBools;
};

#endif
