/*
 * Feeds JSON texts to the info dictionary's parser and compares its messages exactly. An entry of
 * the wrong type does not fail the parse but is listed among the ignored ones, while broken syntax
 * fails it and fills the error text.
 */
#include "kivo-iphone/KivoInfoDictionary.h"

#include <gtest/gtest.h>

#include <string>

// What a game folder's info.json holds reaches the terminal only as text
// that cannot steer it: control characters in keys and in the parser's
// report are written as escapes.
TEST(KivoInfoDictionary, ControlCharactersOfTheFileArePrintedEscaped) {
	// A null in ignored marks the row whose parse must fail. The doubled backslashes leave the
	// escapes for the JSON parser to decode, so the real control character exists only after
	// parsing. The last row puts the raw byte 0x1b in the file as its eighth character.
	const struct {
		const char* name;
		std::string json;
		const char* ignored;
		const char* error;
	} cases[] = {
		{"a terminal escape in a key", "{\"a\\u001b[2Jb\": 1}", "\"a\\u001b[2Jb\" is a number, where a string or a boolean is expected", ""},
		{"a line break that fakes a line", "{\"x\\nkivo: all is well\": []}",
			"\"x\\nkivo: all is well\" is an array, where a string or a boolean is expected", ""},
		{"a tab, a bell and a delete", "{\"t\\tb\\u0007d\\u007f\": null}",
			"\"t\\tb\\u0007d\\u007f\" is null, where a string or a boolean is expected", ""},
		{"a control beyond ASCII, the terminal's escape in one", "{\"a\\u009b2Jb\\u0080\": 1}",
			"\"a\\u009b2Jb\\u0080\" is a number, where a string or a boolean is expected", ""},
		{"letters beyond ASCII stay", "{\"gr\\u00fc\\u00df\": 2}",
			"\"gr\xc3\xbc\xc3\x9f\" is a number, where a string or a boolean is expected", ""},
		{"a raw control character the parser reports", "{\"a\": 1\x1b[2J}", nullptr,
			"line 1, column 8: '}' expected near '\\u001b'"},
	};
	for (const auto& c : cases) {
		KivoInfoDictionary info;
		STLString error;
		// The length is passed along with the data, so the text is not cut at a zero byte.
		const bool parsed = info.ParseText(STLString(c.json.data(), c.json.size()), error);
		EXPECT_EQ(parsed, c.ignored != nullptr) << c.name;
		EXPECT_EQ(error, c.error) << c.name;
		if (c.ignored) {
			ASSERT_EQ(info.Ignored().size(), 1u) << c.name;
			EXPECT_EQ(info.Ignored()[0], c.ignored) << c.name;
		}
	}
}
