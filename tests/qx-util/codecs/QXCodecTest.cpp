/*
 * Checks the Base64 and hex stream codecs and the C++ header dump against fixed texts and round
 * trips. A writer turns the bytes it is given into text on a target stream, and a reader pulls
 * text from a source stream and hands back bytes. Two helpers wrap this for whole strings. Tests
 * that care about counts, cursors, capabilities or a full target drive the streams directly.
 * Codecs are opened on their stream first, and writers are closed before their text is compared.
 */
#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/streams/QXDataDump.h"
#include "qx-util/codecs/QXHexReader.h"
#include "qx-util/codecs/QXHexWriter.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/StreamFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes) {
	QXMemStream text;
	QXBase64Writer writer;
	writer.Open(&text);
	writer.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
	// Only Close tells the writer that a short last block is final and needs padding, so the text
	// is read after it.
	writer.Close();
	return Contents(text);
}

// Takes the text by value because the source stream works on a writable buffer. The chunk must be
// at least 1, since the loop ends only on a read shorter than the chunk.
std::string Decode(std::string text, uint32_t chunk = 4096) {
	QXByteStream source;
	source.SetBuffer(&text[0], static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()));
	QXBase64Reader reader;
	reader.Open(&source);
	std::string bytes;
	std::string piece(chunk, '\0');
	for (;;) {
		const uint32_t count = reader.ReadBytes(&piece[0], chunk);
		bytes.append(piece, 0, count);
		// When the length is a multiple of the chunk, one more read returning 0 ends the loop:
		// "foobar" read by single bytes takes seven reads.
		if (count < chunk) break;
	}
	return bytes;
}

} // namespace

// RFC 4648, section 10
TEST(Base64, EncodesAndDecodesThePublishedVectors) {
	const std::pair<std::string, std::string> vectors[] = {
		{ "", "" },
		{ "f", "Zg==" },
		{ "fo", "Zm8=" },
		{ "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" },
		{ "fooba", "Zm9vYmE=" },
		{ "foobar", "Zm9vYmFy" },
	};
	for (const auto& vector : vectors) {
		EXPECT_EQ(Encode(vector.first), vector.second);
		EXPECT_EQ(Decode(vector.second), vector.first);
	}
}

TEST(Base64, RoundTripsEveryShortLengthWithPaddingOnlyAtTheEnd) {
	for (uint32_t n = 0; n <= 10; ++n) {
		std::string bytes;
		for (uint32_t i = 0; i < n; ++i) bytes += static_cast<char>(0xF0 + i * 37);
		const std::string text = Encode(bytes);
		// Every started group of three bytes costs four characters: 4 bytes give 4 * (6 / 3) = 8,
		// and none give 0.
		EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
		const size_t firstPad = text.find('=');
		if (firstPad != std::string::npos) {
			EXPECT_EQ(text.find_first_not_of('=', firstPad), std::string::npos);
		}
		EXPECT_EQ(Decode(text), bytes);
		// Single-byte reads make the reader keep the rest of a decoded block between calls.
		EXPECT_EQ(Decode(text, 1), bytes) << "byte by byte";
	}
}

// Whole blocks move through the target a chunk at a time (1024 blocks); a
// byte at a time they move block by block. Both give the same text and bytes,
// around block and chunk boundaries too.
TEST(Base64, WholeWritesAndReadsAgreeWithByteWiseOnes) {
	std::vector<uint32_t> lengths;
	for (uint32_t n = 0; n <= 64; ++n) lengths.push_back(n);
	// 1024 blocks are 3072 bytes, so these lengths straddle one full chunk; 6145 is one byte past
	// two.
	for (uint32_t n = 3069; n <= 3076; ++n) lengths.push_back(n);
	lengths.push_back(6145);
	for (uint32_t n : lengths) {
		std::string bytes(n, '\0');
		// The shifted term keeps chunks distinct. With i * 97 alone the bytes repeat every 256, so
		// byte 3072 would equal byte 0; here it is 24.
		for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 97 + (i >> 7));
		QXMemStream byteWise;
		QXBase64Writer writer;
		writer.Open(&byteWise);
		for (char byte : bytes) writer.WriteBytes(&byte, 1);
		writer.Close();

		const std::string text = Encode(bytes);
		ASSERT_EQ(text, Contents(byteWise)) << n << " bytes";
		EXPECT_EQ(Decode(text), bytes) << n << " bytes";
		EXPECT_EQ(Decode(text, 1), bytes) << n << " bytes, byte by byte";
		// 1000 is not a multiple of 3, so reads start and stop inside blocks.
		EXPECT_EQ(Decode(text, 1000), bytes) << n << " bytes, in reads of 1000";
	}
}

// Read alone, the final block leaves the target just after it; reading it
// among many blocks must too, and must not decode what follows the padding.
TEST(Base64, LongReadStopsAtPaddingInsideTheText) {
	struct Case {
		std::string text;
		std::string bytes;
		// Where the source must stand after the read: 8 in the first case, with the last four
		// characters left unread.
		uint32_t targetCursor;
	};
	const Case cases[] = {
		{ "Zm9vYg==Zm9v", "foob", 8 },
		{ "Zm9v=m9vZm9v", "foo", 8 },       // '=' first: a final block of no bytes
		{ "Zm9vYmE", "fooba", 7 },           // text ends inside a block
		{ "Zm9vYmFy", "foobar", 8 },
	};
	for (const Case& c : cases) {
		std::string text = c.text;
		QXByteStream source;
		source.SetBuffer(&text[0], static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()));
		QXBase64Reader reader;
		reader.Open(&source);
		char bytes[32];
		// The buffer is larger than any case's bytes, so one call has to meet the end by itself.
		const uint32_t count = reader.ReadBytes(bytes, sizeof(bytes));
		EXPECT_EQ(std::string(bytes, count), c.bytes) << c.text;
		EXPECT_EQ(source.GetCursor(), c.targetCursor) << c.text;
		EXPECT_EQ(reader.GetLength(), c.bytes.size()) << c.text;
		EXPECT_TRUE(reader.AtEnd()) << c.text;
	}
}

TEST(Base64, PaddedCharacterCarriesOnlyTheLastBytesBits) {
	// the pending block still holds 0xFF in its unused places from the block before
	EXPECT_EQ(Encode(std::string("\xFF\xFF\xFF\xFF", 4)), "/////w==");
	// The fourth byte is zero, so leftover 0xFF bits would show: the second character would be 'P'
	// instead of 'A'.
	EXPECT_EQ(Encode(std::string("\xFF\xFF\xFF\x00", 4)), "////AA==");
}

TEST(Base64, PayloadOfOddLengthReadsInChunks) {
	std::string payload(1025, '\0');
	for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 11);
	// The payload is 341 blocks and 2 bytes, so the first read ends between those two bytes and
	// the second returns just one.
	EXPECT_EQ(Decode(Encode(payload), 1024), payload);
}

TEST(Base64, ReaderKnowsItsLengthAfterTheFinalBlock) {
	std::string text = Encode("hello world");
	QXByteStream source;
	source.SetBuffer(&text[0], static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()));
	QXBase64Reader reader;
	EXPECT_EQ(reader.GetCapabilities(), 0u);
	reader.Open(&source);
	EXPECT_EQ(reader.GetCapabilities(), QXStream::CAPS_READ | QXStream::CAPS_SEEK);

	char byte;
	uint32_t count = 0;
	while (reader.ReadBytes(&byte, 1) == 1) ++count;
	EXPECT_EQ(count, 11u);
	EXPECT_EQ(reader.GetLength(), 11u);
	EXPECT_TRUE(reader.AtEnd());

	// Seeking counts decoded bytes, not characters, and must work again after the end was reached.
	EXPECT_EQ(reader.Seek(6, SEEK_SET), 0);
	char word[5];
	EXPECT_EQ(reader.ReadBytes(word, 5), 5u);
	EXPECT_EQ(std::string(word, 5), "world");
}

TEST(Base64, EmptyTextReadsAsAnEndedStream) {
	std::string text = "";
	char none[1];
	QXByteStream source;
	source.SetBuffer(none, 0, 0);
	QXBase64Reader reader;
	reader.Open(&source);
	EXPECT_EQ(reader.ReadBytes(none, 1), 0u);
	EXPECT_TRUE(reader.AtEnd());
}

TEST(Base64, LineBreaksAreNotSkipped) {
	const std::string clean = Decode("Zm9vYmFy");
	const std::string broken = Decode("Zm9v\nYmFy");
	EXPECT_EQ(clean, "foobar");
	EXPECT_EQ(broken.substr(0, 3), "foo");
	// The line break counts as a character of the second block, which becomes "\nYmF" and shifts
	// everything after it.
	EXPECT_NE(broken.substr(3), "bar");
}

TEST(Base64, ReaderStartsAtTheTargetsCursor) {
	std::string text = "xxZm9v";
	QXByteStream source;
	source.SetBuffer(&text[0], 6, 6);
	source.Seek(2, SEEK_SET);
	QXBase64Reader reader;
	reader.Open(&source);
	char bytes[3];
	EXPECT_EQ(reader.ReadBytes(bytes, 3), 3u);
	EXPECT_EQ(std::string(bytes, 3), "foo");
}

TEST(Base64, WriterStopsWhenTheTargetRefusesABlock) {
	char room[6];
	QXByteStream target;
	target.SetBuffer(room, sizeof(room), 0);
	QXBase64Writer writer;
	writer.Open(&target);
	// The result counts input bytes: one block of four characters fits in the six, the next does
	// not.
	EXPECT_EQ(writer.WriteBytes("abcdefghi", 9), 3u);
}

TEST(Hex, WritesLowerCaseAndReadsEitherCase) {
	QXMemStream text;
	QXHexWriter writer;
	writer.Open(&text);
	const uint8_t bytes[] = { 0x00, 0xAB, 0xFF };
	EXPECT_EQ(writer.WriteBytes(bytes, 3), 3u);
	// Length is in bytes, though six digits were written.
	EXPECT_EQ(writer.GetLength(), 3u);
	writer.Close();
	EXPECT_EQ(Contents(text), "00abff");

	std::string upper = "00ABff";
	QXByteStream source;
	source.SetBuffer(&upper[0], 6, 6);
	QXHexReader reader;
	reader.Open(&source);
	uint8_t back[4] = {};
	EXPECT_EQ(reader.ReadBytes(back, 4), 3u);
	EXPECT_EQ(back[0], 0x00);
	EXPECT_EQ(back[1], 0xAB);
	EXPECT_EQ(back[2], 0xFF);
	EXPECT_EQ(reader.GetCapabilities(), QXStream::CAPS_READ);
}

TEST(Hex, MalformedDigitsWeighAs255AndAnOddCharacterIsDropped) {
	std::string text = "zz1";
	QXByteStream source;
	source.SetBuffer(&text[0], 3, 3);
	QXHexReader reader;
	reader.Open(&source);
	uint8_t bytes[2] = {};
	EXPECT_EQ(reader.ReadBytes(bytes, 2), 1u);
	// 255 * 16 + 255 is 0x10EF, of which the byte keeps 0xEF; the lone '1' yields nothing.
	EXPECT_EQ(bytes[0], 0xEF);
}

TEST(Hex, WriterStopsAtTheFirstByteTheTargetCannotTake) {
	char room[5];
	QXByteStream target;
	target.SetBuffer(room, sizeof(room), 0);
	QXHexWriter writer;
	writer.Open(&target);
	// Two bytes use four of the five places, and half a byte does not count.
	EXPECT_EQ(writer.WriteBytes("abc", 3), 2u);
}

TEST(DataDump, WritesAHeaderWithColumnsAndAClosingLine) {
	QXMemStream three;
	const uint8_t bytes[13] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xAB };
	QXDataDump::ToCppHeader(three, "blob", bytes, 3, 12);
	EXPECT_EQ(Contents(three),
		"#ifndef _blob_H\n#define _blob_H\n\n#define blob_SIZE 0x00000003\n\n"
		"unsigned char blob [] = {\n\t0x01, 0x02, 0x03,\n};\n\n#endif\n");

	QXMemStream thirteen;
	// At 12 values a line, the thirteenth has to open a second line.
	QXDataDump::ToCppHeader(thirteen, "t", bytes, 13, 12);
	const std::string text = Contents(thirteen);
	EXPECT_NE(text.find("0x0B, 0x0C,\n\t0xAB,};\n"), std::string::npos) << text;
}
