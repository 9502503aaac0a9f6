#include "kivo-iphone/KivoInfoDictionary.h"

#include "platform/system/SystemInfo.h"

#include <jansson.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool KivoInfoDictionary::Load(const char* path, STLString& error) {
	mStrings.clear();
	mBools.clear();
	struct stat info;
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
	json_error_t parseError;
	json_t* root = json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &parseError);
	if (!root || !json_is_object(root)) {
		error = root ? "not a JSON object" : parseError.text;
		json_decref(root);
		return false;
	}
	const char* key = nullptr;
	json_t* value = nullptr;
	json_object_foreach(root, key, value) {
		if (json_is_string(value)) {
			mStrings[key] = STLString(json_string_value(value), json_string_length(value));
		} else if (json_is_boolean(value)) {
			mBools[key] = json_is_true(value);
		}
	}
	json_decref(root);
	return true;
}

const char* KivoInfoDictionary::String(const char* key) const {
	const auto found = mStrings.find(key);
	return found == mStrings.end() ? nullptr : found->second.c_str();
}

bool KivoInfoDictionary::Bool(const char* key) const {
	const auto found = mBools.find(key);
	return found != mBools.end() && found->second;
}
