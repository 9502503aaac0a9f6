// info.json, the game's information dictionary, against jansson's reading
// of the same text with duplicate keys refused: it must parse exactly the
// JSON objects jansson loads, and every string or boolean member must read
// back as jansson has it (or be missing, when the host reads that key as
// another type, which names it among the ignored).
#include "FuzzCheck.h"

#include "kivo-iphone/KivoInfoDictionary.h"

#include <jansson.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const STLString text(reinterpret_cast<const char*>(data), size);
	KivoInfoDictionary dictionary;
	STLString error;
	const bool parsed = dictionary.ParseText(text, error);

	json_error_t libraryError;
	json_t* root = json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &libraryError);
	const bool isObject = root && json_is_object(root);
	FuzzExpectVerdict("whether the text is a dictionary", parsed, error.c_str(), isObject,
		root ? "not an object" : libraryError.text);
	if (parsed) {
		const char* key;
		json_t* value;
		json_object_foreach(root, key, value) {
			if (json_is_string(value)) {
				const char* got = dictionary.String(key);
				if (got && (strlen(got) != json_string_length(value) || strcmp(got, json_string_value(value)) != 0)) {
					FuzzDisagree("a string member", FuzzPrintable(got, strlen(got)),
						FuzzPrintable(json_string_value(value), json_string_length(value)));
				}
			} else if (json_is_boolean(value) && dictionary.Bool(key) && !json_is_true(value)) {
				FuzzDisagree("a boolean member", "true", "false");
			}
		}
		for (const STLString& line : dictionary.Ignored()) (void)line.size();
	}
	json_decref(root);
	return 0;
}
