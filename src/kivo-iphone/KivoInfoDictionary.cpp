/*
 * Reads a small JSON file into two maps, one of strings and one of booleans, which String and Bool
 * then look up. Load checks the file and hands its text to ParseText, which puts each top-level
 * entry into a map or, if IgnoredBecause gives a reason, into the ignored list. Both clear the
 * earlier contents first, so a failed load leaves the dictionary empty.
 */
#include "kivo-iphone/KivoInfoDictionary.h"

#include "kivo-iphone/AKUIos.h"

#include "platform/system/SystemInfo.h"

#include <jansson.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// the keys the host reads, and what it reads them as
const struct {
	const char* key;
	// JSON_TRUE stands for either boolean here: IgnoredBecause compares it only with JSON_STRING,
	// then tests with json_is_boolean, so false passes too.
	json_type type;
} kReadKeys[] = {
	{"CFBundleDisplayName", JSON_STRING},
	{"CFBundleIdentifier", JSON_STRING},
	{"CFBundleShortVersionString", JSON_STRING},
	{"CFBundleVersion", JSON_STRING},
	{kAKUIosCrashReportIDKey, JSON_STRING},
	{"isBeta", JSON_TRUE},
	{"isRelease", JSON_TRUE},
};

const char* KindName(const json_t* value) {
	switch (json_typeof(value)) {
	case JSON_OBJECT: return "an object";
	case JSON_ARRAY: return "an array";
	case JSON_STRING: return "a string";
	case JSON_INTEGER:
	case JSON_REAL: return "a number";
	case JSON_TRUE:
	case JSON_FALSE: return "a boolean";
	default: return "null";
	}
}

// why the value is not kept; null when it is
const char* IgnoredBecause(const char* key, const json_t* value) {
	const bool isString = json_is_string(value);
	const bool isBool = json_is_boolean(value);
	for (const auto& read : kReadKeys) {
		if (strcmp(read.key, key) != 0) continue;
		if (read.type == JSON_STRING) return isString ? nullptr : "where a string is expected";
		return isBool ? nullptr : "where a boolean (true or false) is expected";
	}
	// A key outside the table may hold either type: 3 is ignored, "3" is kept.
	return isString || isBool ? nullptr : "where a string or a boolean is expected";
}

} // namespace

bool KivoInfoDictionary::Load(const char* path, STLString& error) {
	mStrings.clear();
	mBools.clear();
	mIgnored.clear();
	struct stat info;
	// Only ENOENT counts as a missing file; any other stat failure goes on to the read below
	// instead of passing as an empty dictionary.
	if (stat(path, &info) != 0 && errno == ENOENT) return true;
	if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
		error = "larger than 64 KiB";
		return false;
	}
	STLString text;
	if (!SystemInfo::ReadSmallFile(path, kMaxFileSize, text)) {
		error = "not a readable file of at most 64 KiB";
		return false;
	}
	return ParseText(text, error);
}

bool KivoInfoDictionary::ParseText(const STLString& text, STLString& error) {
	mStrings.clear();
	mBools.clear();
	mIgnored.clear();
	json_error_t parseError;
	// With JSON_REJECT_DUPLICATES a repeated key is a parse error, so no value silently replaces
	// another.
	json_t* root = json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &parseError);
	if (!root || !json_is_object(root)) {
		error.clear();
		// where the file goes wrong: one typo has the whole file ignored
		if (root) {
			error = "not a JSON object";
		} else {
			error.append_format(
				"line %d, column %d: %s", parseError.line, parseError.column, STLString::printable(parseError.text).c_str());
		}
		// json_decref accepts null, so both failures can share this exit.
		json_decref(root);
		return false;
	}
	const char* key = nullptr;
	json_t* value = nullptr;
	json_object_foreach(root, key, value) {
		if (const char* because = IgnoredBecause(key, value)) {
			mIgnored.push_back(STLString("\"") + STLString::printable(key) + "\" is " + KindName(value) + ", " + because);
		} else if (json_is_string(value)) {
			mStrings[key] = STLString(json_string_value(value), json_string_length(value));
		} else if (json_is_boolean(value)) {
			mBools[key] = json_is_true(value);
		}
	}
	json_decref(root);
	return true;
}

// The pointer is into the map's own string: the next Load or ParseText invalidates it.
const char* KivoInfoDictionary::String(const char* key) const {
	const auto found = mStrings.find(key);
	return found == mStrings.end() ? nullptr : found->second.c_str();
}

bool KivoInfoDictionary::Bool(const char* key) const {
	const auto found = mBools.find(key);
	return found != mBools.end() && found->second;
}
