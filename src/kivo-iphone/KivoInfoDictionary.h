#ifndef KIVO_INFO_DICTIONARY_H
#define KIVO_INFO_DICTIONARY_H

#include "qx-util/streams/STLString.h"

#include <map>
#include <vector>

// The application's information dictionary: info.json beside main.lua, a
// JSON object of strings and booleans. A key whose value has another type
// (or, for a key the host reads, not the type it reads) reads as missing
// and is named in Ignored.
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
	// one line per key the last load ignored: the key and why
	const std::vector<STLString>& Ignored() const { return mIgnored; }

private:
	std::map<STLString, STLString> mStrings;
	std::map<STLString, bool> mBools;
	std::vector<STLString> mIgnored;
};

#endif
