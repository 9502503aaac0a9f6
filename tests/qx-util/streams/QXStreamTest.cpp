/*
 * Checks the stream base class through small concrete streams, then the chunked memory stream and
 * the fixed-buffer stream. Many tests write a known pattern, move the cursor back and compare what
 * comes out, because reads and writes share one cursor. TapeStream serves the cases that need an
 * unknown length, chosen capabilities or a log of read sizes. Offsets are unsigned 32-bit, so a
 * step back is a negative number cast to uint32_t and relies on wrapping.
 */
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/streams/QXFormatBuffer.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/streams/QXStream.h"
#include "qx-util/StreamFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A stream over a string with chosen capabilities that never tells its length,
// and counts the reads asked of it.
class TapeStream : public QXStream {
public:
	TapeStream(std::string bytes, uint32_t caps) : mBytes(std::move(bytes)), mCaps(caps) {}

	uint32_t GetCapabilities() override { return mCaps; }
	uint32_t GetCursor() override { return mCursor; }
	uint32_t ReadBytes(void* buffer, uint32_t size) override {
		++mReads;
		// Logs the size asked for, not the size delivered, so a read at the end leaves an entry
		// too.
		mReadSizes += std::to_string(size) + " ";
		// SetCursor takes any offset, so the cursor can lie past the end; returning here keeps the
		// subtraction below from wrapping.
		if (mCursor >= mBytes.size()) return 0;
		const uint32_t count = std::min<uint32_t>(size, static_cast<uint32_t>(mBytes.size()) - mCursor);
		memcpy(buffer, mBytes.data() + mCursor, count);
		mCursor += count;
		return count;
	}
	int SetCursor(uint32_t offset) override {
		if (!(mCaps & CAPS_SEEK)) return -1;
		mCursor = offset;
		return 0;
	}

	uint32_t mReads = 0;
	std::string mReadSizes;

private:
	std::string mBytes;
	uint32_t mCaps;
	uint32_t mCursor = 0;
};

// Writes from the current cursor on. Byte i is i * 31 + 7 modulo 256 (7, 38, 69, ...), so a reader
// can recompute it from the position alone.
void FillWith(QXStream& stream, uint32_t size) {
	for (uint32_t i = 0; i < size; ++i) stream.Write<uint8_t>(static_cast<uint8_t>(i * 31 + 7));
}

size_t FormatCapacity(const char* format, ...) {
	va_list args;
	va_start(args, format);
	QXFormatBuffer buffer;
	buffer.Format(format, args);
	va_end(args);
	return buffer.Capacity();
}

} // namespace

TEST(Stream, SeekChecksOriginAndKnownLength) {
	uint8_t bytes[10] = {};
	QXByteStream stream;
	stream.SetBuffer(bytes, 10, 10);

	EXPECT_EQ(stream.Seek(10, SEEK_SET), 0) << "the length itself is reachable";
	EXPECT_EQ(stream.Seek(11, SEEK_SET), -1);
	EXPECT_EQ(stream.GetCursor(), 10u);
	// The cast gives 0xFFFFFFFC; added to the length 10 it wraps to 6.
	EXPECT_EQ(stream.Seek(static_cast<uint32_t>(-4), SEEK_END), 0);
	EXPECT_EQ(stream.GetCursor(), 6u);
	EXPECT_EQ(stream.Seek(static_cast<uint32_t>(-2), SEEK_CUR), 0);
	EXPECT_EQ(stream.GetCursor(), 4u);
	EXPECT_EQ(stream.Seek(3, 7), 0) << "an unknown origin goes to the start";
	EXPECT_EQ(stream.GetCursor(), 0u);
	EXPECT_EQ(stream.Seek(static_cast<uint32_t>(-1), SEEK_CUR), -1) << "before the start wraps beyond the length";
	EXPECT_EQ(stream.GetCursor(), 0u);
}

TEST(Stream, SeekWithoutKnownLengthOnlyGoesBack) {
	TapeStream tape("abcdef", QXStream::CAPS_READ | QXStream::CAPS_SEEK);
	EXPECT_EQ(tape.Seek(0, SEEK_END), -1);
	EXPECT_EQ(tape.Seek(2, SEEK_SET), -1);
	// Moves the cursor to 4, which makes offset 1 a step back; offset 2 was refused while the
	// cursor stood at 0.
	tape.Read<uint32_t>(0);
	EXPECT_EQ(tape.Seek(1, SEEK_SET), 0);
	EXPECT_EQ(tape.GetCursor(), 1u);

	TapeStream unseekable("abc", QXStream::CAPS_READ);
	EXPECT_EQ(unseekable.Seek(0, SEEK_SET), -1);
}

TEST(Stream, LookAheadPutsTheCursorBack) {
	uint8_t bytes[5] = { 1, 2, 3, 4, 5 };
	QXByteStream stream;
	stream.SetBuffer(bytes, 5, 5);
	uint8_t peek[8] = {};
	EXPECT_EQ(stream.LookAhead(peek, 8), 5u);
	EXPECT_EQ(peek[4], 5);
	EXPECT_EQ(stream.GetCursor(), 0u);

	TapeStream unseekable("abcdef", QXStream::CAPS_READ);
	EXPECT_EQ(unseekable.LookAhead(peek, 4), 0u);
	// The capability has to be checked before reading: a byte read ahead could not be put back,
	// and the 'a' below would be lost.
	EXPECT_EQ(unseekable.mReads, 0u);
	EXPECT_EQ(unseekable.Read<char>(0), 'a');
}

TEST(Stream, PrintfGrowsItsBufferByTheEngineRule) {
	// a reported length one short of the buffer also counts as not fitting
	struct Case {
		int length;
		size_t capacity;
	};
	// Up to 1022 characters fit the first 1024 bytes. Beyond that the capacity is twice the larger
	// of 1024 and the length: 1023 gives 2048, 1025 gives 2050.
	const Case cases[] = {
		{ 10, 1024 },
		{ 1022, 1024 },
		{ 1023, 2048 },
		{ 1024, 2048 },
		{ 1025, 2050 },
		{ 3000, 6000 },
	};
	for (const Case& c : cases) {
		const std::string text(c.length, 'x');
		EXPECT_EQ(FormatCapacity("%s", text.c_str()), c.capacity) << c.length << " characters";

		QXMemStream stream;
		EXPECT_EQ(stream.Printf("%s", text.c_str()), static_cast<uint32_t>(c.length));
		EXPECT_EQ(Contents(stream), text);
	}
}

TEST(Stream, PrintfWritesNothingWithoutWriteCapability) {
	TapeStream readOnly("", QXStream::CAPS_READ);
	EXPECT_EQ(readOnly.Printf("%d", 42), 0u);

	QXMemStream stream;
	// An empty result also returns 0, so the return value alone does not tell it from a stream
	// that cannot write.
	EXPECT_EQ(stream.Printf("%s", ""), 0u);
	EXPECT_EQ(stream.Printf("%d-%s", 7, "x"), 3u);
}

TEST(Stream, ReadToStringStopsAtEndAndAtZeroBytes) {
	QXMemStream stream;
	stream.WriteBytes("abcd", 4);
	stream.Seek(0, SEEK_SET);
	EXPECT_EQ(stream.ReadToString(10), "abcd");

	QXMemStream zeroed;
	zeroed.WriteBytes("ab\0cd", 5);
	zeroed.Seek(0, SEEK_SET);
	EXPECT_EQ(zeroed.ReadToString(5), "ab");
	// The text ends at the zero byte, but all five bytes asked for are consumed.
	EXPECT_EQ(zeroed.GetCursor(), 5u);

	QXMemStream large;
	const std::string text(3000, 'k');
	large.WriteBytes(text.data(), 3000);
	large.Seek(0, SEEK_SET);
	EXPECT_EQ(large.ReadToString(3000), text);
	EXPECT_EQ(large.ReadToString(0), "");
}

TEST(Stream, WriteStreamCopiesInChunksUntilAShortRead) {
	TapeStream source(std::string(2048, 's'), QXStream::CAPS_READ);
	QXMemStream target;
	EXPECT_EQ(target.WriteStream(source), 2048u);
	// The second chunk came back full, so only a third, empty read can show that the source has
	// ended.
	EXPECT_EQ(source.mReadSizes, "1024 1024 1024 ") << "two full chunks and one empty read";

	TapeStream longer(std::string(5000, 'l'), QXStream::CAPS_READ);
	QXMemStream bounded;
	EXPECT_EQ(bounded.WriteStream(longer, 1500), 1500u);
	// 1500 - 1024 leaves 476 for the second request, so the source is not read past the bound.
	EXPECT_EQ(longer.mReadSizes, "1024 476 ");
	EXPECT_EQ(Contents(bounded), std::string(1500, 'l'));
}

TEST(Stream, WriteStreamStopsAtAShortWrite) {
	TapeStream source(std::string(4000, 'w'), QXStream::CAPS_READ);
	StingyStream target(100);
	EXPECT_EQ(target.WriteStream(source), 100u);
	EXPECT_EQ(source.mReads, 1u);

	TapeStream unreadable("abc", 0);
	QXMemStream memory;
	EXPECT_EQ(memory.WriteStream(unreadable), 0u);
}

TEST(Stream, BoundedWriteStreamGoesOnAfterAShortWrite) {
	// the remainder follows the bytes written, so the copy reads past the size
	TapeStream source(std::string(4000, 'w'), QXStream::CAPS_READ);
	StingyStream target(1000);
	EXPECT_EQ(target.WriteStream(source, 1500), 1500u);
	// The target takes 1000 of the first 1024 bytes, leaving 1500 - 1000 = 500 to ask for; the
	// source has then given 1524 bytes for 1500 written.
	EXPECT_EQ(source.mReadSizes, "1024 500 ");
}

TEST(Stream, TypedReadsFallBackWhenShort) {
	QXMemStream stream;
	// The values lie packed in 1 + 4 + 8 + 1 = 14 bytes. 0x80 shows that a bool read accepts a
	// non-zero byte other than 1.
	stream.Write<uint8_t>(0x80);
	stream.Write<int>(-5);
	stream.Write<double>(2.5);
	stream.Write<uint8_t>(9);
	stream.Seek(0, SEEK_SET);

	EXPECT_TRUE(stream.Read<bool>(false));
	EXPECT_EQ(stream.Read<int>(0), -5);
	EXPECT_EQ(stream.Read<double>(0.0), 2.5);
	EXPECT_EQ(stream.Read<unsigned short>(7), 7) << "one byte left";
	EXPECT_TRUE(stream.AtEnd()) << "the partial read consumed the byte";
}

TEST(Stream, TypedValuesAreLittleEndian) {
	QXMemStream stream;
	stream.Write<uint32_t>(0x11223344);
	EXPECT_EQ(Contents(stream), std::string("\x44\x33\x22\x11", 4));
}

TEST(MemStream, GrowsByWholeChunksAndReadsAcrossBoundaries) {
	QXMemStream stream;
	FillWith(stream, 5000);
	// Both counts in this test fit length / 2048 + 1 in whole division: 5000 and 4096 each give 2
	// + 1.
	EXPECT_EQ(stream.GetChunkCount(), 3u);
	EXPECT_EQ(stream.GetLength(), 5000u);

	stream.Seek(0, SEEK_SET);
	for (uint32_t i = 0; i < 5000; ++i) {
		ASSERT_EQ(stream.Read<uint8_t>(0), static_cast<uint8_t>(i * 31 + 7)) << "byte " << i;
	}

	QXMemStream exact;
	FillWith(exact, 4096);
	EXPECT_EQ(exact.GetChunkCount(), 3u) << "a length on a chunk boundary gets one chunk more";
}

TEST(MemStream, LargeWritesAndReadsSpanChunksInOneCall) {
	std::string data(10000, '\0');
	for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
	QXMemStream stream;
	stream.SetChunkSize(1000);
	stream.Seek(0, SEEK_SET);
	// Three bytes first put the long write off the chunk boundaries: it fills the 997 bytes left
	// in the first chunk, then nine whole chunks.
	stream.WriteBytes(data.data(), 3);
	stream.WriteBytes(data.data() + 3, 9997);
	EXPECT_EQ(stream.GetChunkCount(), 11u);

	stream.Seek(995, SEEK_SET);
	std::string middle(3010, '\0');
	// Takes the last 5 bytes of the first chunk, three whole chunks and the first 5 bytes of the
	// fifth.
	EXPECT_EQ(stream.ReadBytes(&middle[0], 3010), 3010u);
	EXPECT_EQ(middle, data.substr(995, 3010));
	EXPECT_EQ(Contents(stream), data);
}

// The chunk table grows ahead of the chunks; chunks added into its spare
// slots keep their order.
TEST(MemStream, ManySmallWritesKeepTheirChunksInOrder) {
	std::string data(1000, '\0');
	// i >> 4 is the number of the 16-byte chunk. Without it the pattern would repeat every 256
	// bytes, and chunks 16 apart could change places unnoticed.
	for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 29 + (i >> 4));
	QXMemStream stream;
	stream.SetChunkSize(16);
	// 7 does not divide 16, so some writes straddle a chunk end; the last one has 1000 - 142 * 7 =
	// 6 bytes.
	for (size_t at = 0; at < data.size(); at += 7) stream.WriteBytes(data.data() + at, static_cast<uint32_t>(std::min<size_t>(7, data.size() - at)));
	EXPECT_EQ(stream.GetChunkCount(), 1000u / 16 + 1);
	EXPECT_EQ(Contents(stream), data);
}

// Writes that stay inside the chunk the last write ended in take a short
// path, copying records of up to 16 bytes word-wise; seeks back, forward,
// past the end and a change of chunk size must land every byte of every
// record size where a plain string would have it.
TEST(MemStream, SeeksBetweenSmallWritesMatchAPlainString) {
	QXMemStream stream;
	stream.SetChunkSize(16);
	std::string model;
	// A fixed start value makes each run take the same steps, so a failing step can be repeated.
	uint32_t state = 3;
	for (int step = 0; step < 3000; ++step) {
		state = state * 1664525u + 1013904223u;
		if (step == 1500) {
			// This empties the stream and puts its cursor at 0, so the model has to be emptied
			// with it.
			stream.SetChunkSize(24);
			model.clear();
		}
		if ((state >> 28) == 0) {
			// anywhere up to a little past the end
			const uint32_t at = (state >> 8) % (static_cast<uint32_t>(model.size()) + 40);
			// Moving past the end adds no bytes yet; the model grows only at the next write.
			stream.SetCursor(at);
			continue;
		}
		const uint32_t at = stream.GetCursor();
		const uint32_t size = 1 + (state >> 12) % 20;
		// distinct bytes, so a copy that lands a word off shows
		std::string bytes(size, '\0');
		// 7 and 26 share no factor and a record has at most 20 bytes, so no letter occurs twice in
		// it.
		for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (step + i * 7) % 26);
		ASSERT_EQ(stream.WriteBytes(bytes.data(), size), size);
		if (model.size() < at) model.resize(at, '\0');
		// Replaces the bytes under the record and appends what reaches past the end; with the
		// cursor at the end the count is 0 and all of it is appended.
		model.replace(at, std::min<size_t>(size, model.size() - at), bytes);
		ASSERT_EQ(stream.GetLength(), model.size()) << step;
	}
	EXPECT_EQ(Contents(stream), model);
}

TEST(MemStream, OverwriteKeepsLengthAndReadsClipAtEnd) {
	QXMemStream stream;
	FillWith(stream, 100);
	stream.Seek(10, SEEK_SET);
	stream.WriteBytes("0123456789", 10);
	EXPECT_EQ(stream.GetLength(), 100u);
	EXPECT_EQ(stream.GetCursor(), 20u);

	stream.Seek(95, SEEK_SET);
	char tail[20];
	EXPECT_EQ(stream.ReadBytes(tail, 20), 5u);
	EXPECT_EQ(stream.ReadBytes(tail, 20), 0u);
	EXPECT_TRUE(stream.AtEnd());
}

TEST(MemStream, SetChunkSizeEmptiesTheStream) {
	QXMemStream stream;
	FillWith(stream, 300);
	stream.SetChunkSize(1024);
	EXPECT_EQ(stream.GetLength(), 0u);
	EXPECT_EQ(stream.GetCursor(), 0u);
	FillWith(stream, 2048);
	EXPECT_EQ(stream.GetChunkCount(), 3u);
}

TEST(MemStream, ZeroChunkSizeIsAnAssertion) {
	QXMemStream stream;
	// The expected text is a regular expression, hence the escaped parentheses. The call runs in a
	// child process, so its abort does not end the test run.
	EXPECT_DEATH(stream.SetChunkSize(0), "Assertion failed: \\(chunkSize\\)");
}

TEST(MemStream, GapAfterSeekPastEndReadsAsZeros) {
	// fill the chunk with non-zero bytes, then start over in the same memory
	QXMemStream stream;
	FillWith(stream, 2000);
	stream.Clear();
	for (int pass = 0; pass < 2; ++pass) {
		stream.Reserve(4000);
		// Covers bytes 0 to 2999, and with them the whole gap made below, so any leftover would
		// show as 0xAA.
		std::string dirt(3000, '\xAA');
		stream.WriteBytes(dirt.data(), 3000);
		stream.Clear();
	}

	stream.WriteBytes("ab", 2);
	stream.SetCursor(3000);
	stream.WriteBytes("z", 1);
	EXPECT_EQ(stream.GetLength(), 3001u);
	EXPECT_EQ(Contents(stream), std::string("ab") + std::string(2998, '\0') + "z");
}

TEST(MemStream, GapAfterReserveReadsAsZeros) {
	QXMemStream stream;
	stream.Reserve(10000);
	stream.SetCursor(5000);
	stream.WriteBytes("end", 3);
	stream.Seek(0, SEEK_SET);
	// Filled with 'x' so that a byte the read left untouched is not mistaken for a zero.
	std::string gap(5000, 'x');
	stream.ReadBytes(&gap[0], 5000);
	EXPECT_EQ(gap, std::string(5000, '\0'));
}

TEST(MemStream, WriteThatWrapsPastFourGigabytesIsRefused) {
	QXMemStream stream;
	stream.WriteBytes("keep", 4);
	// 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, an end that would look harmlessly small. The write
	// is refused whole, not cut to the bytes before the wrap.
	stream.SetCursor(0xFFFFFFF0);
	char block[32] = {};
	EXPECT_EQ(stream.WriteBytes(block, 32), 0u);
	EXPECT_EQ(stream.GetLength(), 4u);
	EXPECT_EQ(Contents(stream), "keep");
}

TEST(MemStream, GuestBufferHoldsBytesUntilOutgrown) {
	QXMemStream stream;
	stream.WriteBytes("hello", 5);
	char guest[16];
	// The bytes already held move into the caller's array and the chunks go.
	stream.SetGuestBuffer(guest, sizeof(guest));
	EXPECT_EQ(stream.GetChunkCount(), 0u);
	EXPECT_EQ(std::string(guest, 5), "hello");

	stream.Seek(0, SEEK_END);
	const std::string more(100, 'm');
	// 5 + 100 bytes exceed the 16 of the guest, so the contents move back into chunks.
	stream.WriteBytes(more.data(), 100);
	EXPECT_GT(stream.GetChunkCount(), 0u);
	EXPECT_EQ(Contents(stream), "hello" + more);

	char tiny[2];
	stream.SetGuestBuffer(tiny, sizeof(tiny));
	EXPECT_EQ(Contents(stream), "hello" + more) << "a guest smaller than the length is refused";
}

TEST(ByteStream, WritesStopAtCapacity) {
	uint8_t buffer[100];
	QXByteStream stream;
	EXPECT_EQ(stream.GetCapabilities(), 0u);
	stream.SetBuffer(buffer, 100, 0);
	EXPECT_EQ(stream.GetCapabilities(), QXStream::CAPS_READ | QXStream::CAPS_WRITE | QXStream::CAPS_SEEK);

	const std::string data(150, 'b');
	EXPECT_EQ(stream.WriteBytes(data.data(), 150), 100u);
	EXPECT_EQ(stream.GetLength(), 100u);
	EXPECT_EQ(stream.WriteBytes(data.data(), 1), 0u);
	EXPECT_EQ(stream.GetLength(), 100u);
}

TEST(ByteStream, OverwriteInsideTheLengthKeepsIt) {
	uint8_t buffer[100] = {};
	QXByteStream stream;
	stream.SetBuffer(buffer, 100, 50);
	stream.Seek(0, SEEK_SET);
	EXPECT_EQ(stream.WriteBytes("0123456789", 10), 10u);
	EXPECT_EQ(stream.GetLength(), 50u);

	stream.SetLength(20);
	stream.Seek(15, SEEK_SET);
	char out[10];
	// The length 20 bounds the read, not the capacity 100: 20 - 15 leaves 5.
	EXPECT_EQ(stream.ReadBytes(out, 10), 5u);
}
