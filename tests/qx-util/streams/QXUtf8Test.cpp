#include "qx-util/streams/QXUtf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Exactly the bytes and the terminator, on the heap, so reading past the end is caught.
std::vector<char> Terminated(const std::string& bytes) {
	std::vector<char> text(bytes.begin(), bytes.end());
	text.push_back('\0');
	return text;
}

} // namespace

TEST(Utf8, DecodesOneSequenceAndAdvancesPastIt) {
	const struct {
		const char* bytes;
		uint32_t codepoint;
		int advance;
	} cases[] = {
		{ "A", 'A', 1 },
		{ "\xC3\xA9", 0xE9, 2 },
		{ "\xE2\x82\xAC", 0x20AC, 3 },
		{ "\xF0\x9F\x98\x80", 0x1F600, 4 },
		{ "\xC3" "A", 0xC3, 1 },     // lead byte cut short by ASCII
		{ "\xC3", 0xC3, 1 },         // lead byte right before the terminator
		{ "\x80\x80", 0x2080u - 0x3080u, 2 }, // stray continuation starts a sequence; wraps
		{ "\xC0\x80", 0, 2 },        // overlong forms decode to their value
		{ "", 0, 1 },                // the terminator itself
	};
	for (const auto& c : cases) {
		const std::vector<char> text = Terminated(c.bytes);
		int index = 0;
		const uint32_t value = utf8_next_codepoint(text.data(), &index);
		EXPECT_EQ(value, c.codepoint) << "bytes of length " << text.size() - 1;
		EXPECT_EQ(index, c.advance);
	}

	const std::vector<char> text = Terminated("a\xC3\xA9\xE2\x82\xAC");
	int index = 1;
	EXPECT_EQ(utf8_next_codepoint(text.data(), &index), 0xE9u);
	EXPECT_EQ(utf8_next_codepoint(text.data(), &index), 0x20ACu);
	EXPECT_EQ(index, 6);
}

TEST(Utf8, LongContinuationRunsStayWithinSixBytes) {
	// a lead byte followed by 40 continuation bytes: each step consumes at most
	// six bytes, so the offset table is never read beyond its end
	const std::vector<char> text = Terminated(std::string("\xFC") + std::string(40, '\x80'));
	int index = 0;
	int steps = 0;
	while (text[static_cast<size_t>(index)] != 0) {
		const int before = index;
		utf8_next_codepoint(text.data(), &index);
		EXPECT_GE(index - before, 1);
		EXPECT_LE(index - before, 6);
		++steps;
	}
	EXPECT_EQ(index, 41);
	EXPECT_EQ(steps, 7);

	const std::vector<char> six = Terminated("\xFD\xBF\xBF\xBF\xBF\xBF");
	index = 0;
	EXPECT_EQ(utf8_next_codepoint(six.data(), &index), 0x7FFFFFFFu);
	EXPECT_EQ(index, 6);
}
