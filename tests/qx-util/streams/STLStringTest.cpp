/*
 * Checks the string class's formatting, slicing, hex, base64 and escaping helpers, then the lexer
 * stream, which reads through another stream and keeps a line count. The lexer needs SetStream
 * before it can read, and the text is written and rewound before it is handed over.
 */
#include "qx-util/streams/QXLexStream.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/streams/STLString.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(String, AppendFormatKeepsLongResults) {
	STLString text("head:");
	const std::string body(2000, 'b');
	text.append_format("%s|%d", body.c_str(), 42);
	EXPECT_EQ(text, "head:" + body + "|42");
}

TEST(String, SliceClipsToTheRest) {
	const STLString text("0123456789");
	EXPECT_EQ(text.slice(2, 5), "234");
	EXPECT_EQ(text.slice(8, 100), "89");
	// An end before the start does not give an empty string: the rest from 8 comes back, just as
	// with 100.
	EXPECT_EQ(text.slice(8, 3), "89");
	EXPECT_EQ(text.slice(10, 12), "");
}

TEST(String, HexDigitValues) {
	EXPECT_EQ(STLString::hex_digit_value('F'), 15);
	EXPECT_EQ(STLString::hex_digit_value('a'), 10);
	EXPECT_EQ(STLString::hex_digit_value('9'), 9);
	EXPECT_EQ(STLString::hex_digit_value('0'), 0);
	EXPECT_EQ(STLString::hex_digit_value('g'), 255);
	// The low byte of 0x130 is '0', so an argument cut to 8 bits would wrongly give 0.
	EXPECT_EQ(STLString::hex_digit_value(0x130), 255);
}

TEST(String, Base64RoundTripThroughTheHelpers) {
	STLString text("stale");
	text.assign_base64_of("x", 0);
	EXPECT_EQ(text, "");
	text.assign_base64_of("x", 1);
	// 'x' is 0x78: its top six bits, 30, give 'e', the remaining zero bits give 'A', and two '='
	// fill the group.
	EXPECT_EQ(text, "eA==");

	const uint8_t bytes[] = { 0, 1, 2, 250, 251, 252, 253 };
	text.assign_base64_of(bytes, sizeof(bytes));
	// Seven bytes encode to 12 characters, which can stand for up to 9 bytes.
	uint8_t back[9];
	memset(back, 0xEE, sizeof(back));
	text.decode_base64_into(back, sizeof(back));
	EXPECT_EQ(memcmp(back, bytes, sizeof(bytes)), 0);
	EXPECT_EQ(back[7], 0xEE) << "bytes past the decoded text are left alone";
}

TEST(String, BehavesAsTextAndAsAMapKey) {
	const STLString text("abc");
	const char* raw = text;
	EXPECT_STREQ(raw, "abc");
	EXPECT_STREQ(text.str(), "abc");
	EXPECT_TRUE(text == "abc");
	EXPECT_TRUE(STLString("abc") < STLString("abd"));
	EXPECT_EQ(STLString(static_cast<const char*>(nullptr)), "");
	EXPECT_EQ(STLString("a\0b", 3).size(), 3u);
}

TEST(String, PrintableLeavesNoByteATerminalWouldObey) {
	const struct {
		const char* what;
		const char* text;
		const char* shown;
	} cases[] = {
		{"plain text and UTF-8 letters", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
		{"escape, bell, line break, tab, delete", "a\x1b[2J\x07\n\t\x7f", "a\\u001b[2J\\u0007\\n\\t\\u007f"},
		{"a C1 control in UTF-8", "a\xc2\x9b" "2J", "a\\u009b2J"},
		{"a lone C1 byte (8-bit control sequence)", "a\x9b" "2J", "a\\x9b2J"},
		{"a lead byte with no continuation", "\xc2" "A\xe2\x82", "\\xc2A\\xe2\\x82"},
		{"an overlong form of ESC", "\xc0\x9b", "\\xc0\\x9b"},
		{"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
		{"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
	};
	for (const auto& c : cases) EXPECT_EQ(STLString::printable(c.text), c.shown) << c.what;
}

TEST(LexStream, CountsLinesForwardAndBack) {
	QXMemStream text;
	text.WriteBytes("a\nb", 3);
	text.Seek(0, SEEK_SET);
	QXLexStream lex;
	lex.SetStream(&text);
	EXPECT_EQ(lex.ReadByte(), 'a');
	EXPECT_EQ(lex.ReadByte(), '\n');
	EXPECT_EQ(lex.ReadByte(), 'b');
	EXPECT_EQ(lex.GetLine(), 2u);
	EXPECT_EQ(lex.ReadByte(), 0) << "at the end";
	EXPECT_EQ(lex.GetCursor(), 3u);
	// Returns the byte it steps back over; the line number drops only when that byte is a newline.
	EXPECT_EQ(lex.UnreadByte(), 'b');
	EXPECT_EQ(lex.GetLine(), 2u);
	EXPECT_EQ(lex.UnreadByte(), '\n');
	EXPECT_EQ(lex.GetLine(), 1u);
}

TEST(LexStream, SetCursorWalksAndKeepsTheLineCount) {
	QXMemStream text;
	text.WriteBytes("a\nb\n", 4);
	text.Seek(0, SEEK_SET);
	QXLexStream lex;
	lex.SetStream(&text);
	EXPECT_EQ(lex.GetCapabilities(), QXStream::CAPS_READ | QXStream::CAPS_SEEK);
	EXPECT_EQ(lex.SetCursor(4), 0);
	// Lines count from 1, and the walk to 4 passes two newlines.
	EXPECT_EQ(lex.GetLine(), 3u);
	EXPECT_EQ(lex.SetCursor(0), 0);
	EXPECT_EQ(lex.GetLine(), 1u);

	char bytes[10];
	EXPECT_EQ(lex.ReadBytes(bytes, 10), 4u);
	EXPECT_EQ(lex.GetLine(), 3u);
}

TEST(LexStream, UseWithoutAStreamIsAnAssertion) {
	QXLexStream lex;
	EXPECT_EQ(lex.GetCapabilities(), 0u);
	EXPECT_DEATH(lex.ReadByte(), "Assertion failed: \\(this->mStream\\)");
}
