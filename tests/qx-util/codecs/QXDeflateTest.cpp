/*
 * Checks the deflate reader and writer streams and the buffer and stream forms of QXZip against
 * each other and against Python's zlib. Fixed sample data is packed through a writer into memory,
 * copied into a CountingStream, rewound, and read back through a reader whose bytes, length, error
 * and cursor are compared with the original. A writer must be closed before its output is used,
 * and a reader takes its start from the cursor its source has when it is opened. The read count on
 * CountingStream shows whether a seek was answered from cached blocks or by inflating again.
 */
#include "qx-util/FileFixtures.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/codecs/QXDeflateReader.h"
#include "qx-util/codecs/QXDeflateWriter.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/codecs/QXZip.h"
#include "qx-util/StreamFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// half text, half noise: compresses, but not to nothing
std::string Sample(size_t size) {
	// Runs of 64 bytes alternate, text first: bytes 0 to 63 are text, 64 to 127 noise. The
	// generator has a fixed seed and wraps in 32 bits, so a given size yields the same bytes on
	// each run and a failure can be repeated. The phrase has exactly 20 characters, so i % 20
	// never picks its terminator.
	std::string data(size, '\0');
	uint32_t state = 12345;
	for (size_t i = 0; i < size; ++i) {
		state = state * 1103515245u + 12345u;
		data[i] = (i / 64) % 2 ? static_cast<char>(state >> 24) : "the quick brown fox "[i % 20];
	}
	return data;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so don't
// compile in a function that returns a string. The contents are taken after Close, once the
// deflate stream has been ended.
std::string Compress(const std::string& data) {
	QXMemStream packed;
	QXDeflateWriter writer;
	EXPECT_TRUE(writer.Open(&packed));
	EXPECT_EQ(writer.WriteBytes(data.data(), static_cast<uint32_t>(data.size())), data.size());
	EXPECT_EQ(writer.GetLength(), data.size());
	writer.Close();
	return Contents(packed);
}

// Stops at the first read that returns 0. An error ends the loop just as the real end does, so a
// caller that cares must also look at GetError. The default chunk of 3000 is larger than a
// 2048-byte block, which makes reads straddle block boundaries.
std::string ReadAll(QXStream& stream, uint32_t chunk = 3000) {
	std::string bytes;
	std::string piece(chunk, '\0');
	uint32_t count;
	while ((count = stream.ReadBytes(&piece[0], chunk)) > 0) bytes.append(piece, 0, count);
	return bytes;
}

// A readable stream that never reports its end.
class EndlessEndStream : public QXByteStream {
public:
	bool AtEnd() override { return false; }
};

// Rewinds because a reader begins at the cursor, which the write left at the end. The counter is
// cleared last, so mReads then counts just what the reader under test asks for.
void Fill(CountingStream& stream, const std::string& bytes) {
	stream.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
	stream.Seek(0, SEEK_SET);
	stream.mReads = 0;
}

// The script runs with the input in data and must leave its bytes in result. It is placed inside a
// double-quoted shell argument, so it can't contain double quotes itself. The directory object
// stays in scope until the output has been read.
std::string RunPython(const std::string& script, const std::string& input) {
	const TempDir dir;
	const std::string inputPath = dir.Write("in", input);
	const std::string outputPath = dir.Path() + "out";
	const std::string command = "python3 -c \"import sys, zlib; data = open(sys.argv[1], 'rb').read(); " + script +
		"; open(sys.argv[2], 'wb').write(result)\" " + inputPath + " " + outputPath;
	EXPECT_EQ(system(command.c_str()), 0) << command;
	return ReadHostFile(outputPath);
}

} // namespace

TEST(Deflate, WriterThenReaderRoundTripsAcrossBlockSizes) {
	// The sizes sit on and around the 2048-byte block: empty, one byte, one below, exact, one
	// above, two full blocks, and 100000, which is 48 blocks and 1696 bytes.
	for (size_t size : { 0, 1, 2047, 2048, 2049, 4096, 100000 }) {
		const std::string data = Sample(size);
		CountingStream packed;
		Fill(packed, Compress(data));
		QXDeflateReader reader;
		ASSERT_TRUE(reader.Open(&packed));
		EXPECT_EQ(ReadAll(reader), data) << size << " bytes";
		EXPECT_EQ(reader.GetError(), 0);
		EXPECT_TRUE(reader.AtEnd());
		EXPECT_EQ(reader.GetLength(), size);
	}
}

TEST(Deflate, PythonZlibReadsOursAndWeReadItsRawDeflate) {
	const std::string data = Sample(50000);
	// Window bits of -15 mean raw deflate with a 32K window and no header or checksum. That Python
	// accepts the data this way shows what the writer produces when SetWindowBits isn't called.
	EXPECT_EQ(RunPython("result = zlib.decompress(data, -15)", Compress(data)), data);

	CountingStream packed;
	Fill(packed, RunPython("c = zlib.compressobj(6, zlib.DEFLATED, -15); result = c.compress(data) + c.flush()", data));
	QXDeflateReader reader;
	reader.Open(&packed);
	EXPECT_EQ(ReadAll(reader), data);

	QXLeanArray<uint8_t> unpacked;
	const std::string pythonPacked = RunPython("c = zlib.compressobj(9, zlib.DEFLATED, -15); result = c.compress(data) + c.flush()", data);
	EXPECT_EQ(QXZip::Inflate(pythonPacked.data(), static_cast<uint32_t>(pythonPacked.size()), unpacked), 0);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked.Data()), unpacked.Size()), data);
}

TEST(Deflate, ReaderSeeksBackToTheStartAndReadsOn) {
	const std::string data = Sample(10000);
	CountingStream packed;
	Fill(packed, Compress(data));
	QXDeflateReader reader;
	reader.Open(&packed);
	EXPECT_EQ(ReadAll(reader), data);

	// The reader has reached its end here, so this also shows that a seek clears the end state and
	// that ReadAll can carry on from the middle, at byte 5000.
	EXPECT_EQ(reader.Seek(0, SEEK_SET), 0);
	std::string first(5000, '\0');
	EXPECT_EQ(reader.ReadBytes(&first[0], 5000), 5000u);
	EXPECT_EQ(first, data.substr(0, 5000));
	EXPECT_EQ(ReadAll(reader), data.substr(5000));
}

TEST(Deflate, BackwardSeeksUseTheCachedBlocksAndRestartOnlyBeyondThem) {
	const std::string data = Sample(20 * 2048 + 100);
	CountingStream packed;
	Fill(packed, Compress(data));
	QXDeflateReader reader;
	reader.Open(&packed);

	std::string piece(100, '\0');
	reader.Seek(0, SEEK_SET);
	// Reads 18482 bytes, which ends 50 bytes into block 9. The position decides which blocks are
	// still held when the backward seeks start.
	std::string upToBlock9(9 * 2048 + 50, '\0');
	reader.ReadBytes(&upToBlock9[0], static_cast<uint32_t>(upToBlock9.size()));
	const uint32_t readsBefore = packed.mReads;

	// blocks 8 and 9 are cached: stepping back into 8 needs no inflation
	reader.Seek(8 * 2048 + 10, SEEK_SET);
	EXPECT_EQ(reader.ReadBytes(&piece[0], 100), 100u);
	EXPECT_EQ(piece, data.substr(8 * 2048 + 10, 100));
	EXPECT_EQ(packed.mReads, readsBefore);

	// a read across the boundary from 8 into 9 also stays in the cache
	reader.Seek(9 * 2048 - 50, SEEK_SET);
	EXPECT_EQ(reader.ReadBytes(&piece[0], 100), 100u);
	EXPECT_EQ(piece, data.substr(9 * 2048 - 50, 100));
	EXPECT_EQ(packed.mReads, readsBefore);

	// block 3 is gone: the compressed data is read again from the start
	reader.Seek(3 * 2048 + 7, SEEK_SET);
	EXPECT_EQ(reader.ReadBytes(&piece[0], 100), 100u);
	EXPECT_EQ(piece, data.substr(3 * 2048 + 7, 100));
	EXPECT_GT(packed.mReads, readsBefore);

	// and from there forward reading goes on as before
	EXPECT_EQ(ReadAll(reader, 777), data.substr(3 * 2048 + 107));
}

TEST(Deflate, ScatteredSeeksAlwaysReadTheRightBytes) {
	const std::string data = Sample(30000);
	CountingStream packed;
	Fill(packed, Compress(data));
	QXDeflateReader reader;
	reader.Open(&packed);
	ReadAll(reader);

	// Chosen for awkward spots: 4095 and 2047 start on the last byte of a block, 13999 steps back
	// one byte from the previous start, and 20479 is the last byte of block 9. At 29999 a single
	// byte is left, so the count must be 1 and both substrings shrink to it.
	const uint32_t offsets[] = { 29000, 100, 4095, 4096, 2047, 14000, 13999, 0, 20479, 6000, 29999 };
	for (uint32_t offset : offsets) {
		ASSERT_EQ(reader.Seek(offset, SEEK_SET), 0);
		std::string piece(300, '\0');
		const uint32_t count = reader.ReadBytes(&piece[0], 300);
		EXPECT_EQ(piece.substr(0, count), data.substr(offset, 300)) << "at " << offset;
	}
}

TEST(Deflate, ReaderKnowsNoLengthBeforeItsFirstRead) {
	CountingStream packed;
	Fill(packed, Compress(Sample(5000)));
	QXDeflateReader reader;
	reader.Open(&packed);
	EXPECT_EQ(reader.GetLength(), 0u);
	// With the length still 0, offset 100 lies beyond what is known and is refused, while offset 0
	// is accepted. Code that wants to seek forward has to read that far first.
	EXPECT_EQ(reader.Seek(100, SEEK_SET), -1);
	EXPECT_EQ(reader.Seek(0, SEEK_SET), 0);

	ReadAll(reader);
	char byte;
	EXPECT_EQ(reader.ReadBytes(&byte, 1), 0u);
	EXPECT_EQ(reader.GetCursor(), 5000u);
	EXPECT_TRUE(reader.AtEnd());
}

TEST(Deflate, ReaderStartsAtTheTargetsCursor) {
	const std::string data = Sample(3000);
	CountingStream packed;
	// Fill isn't used here because it would rewind to 0; the source has to stand at byte 4, behind
	// the junk, when the reader is opened.
	packed.WriteBytes("junk", 4);
	const std::string compressed = Compress(data);
	packed.WriteBytes(compressed.data(), static_cast<uint32_t>(compressed.size()));
	packed.Seek(4, SEEK_SET);
	QXDeflateReader reader;
	reader.Open(&packed);
	ReadAll(reader);
	reader.Seek(0, SEEK_SET);
	EXPECT_EQ(ReadAll(reader), data) << "a restart goes back to where the data began";
}

TEST(Deflate, TruncatedDataIsAnErrorNotAnEnd) {
	const std::string data = Sample(20000);
	const std::string compressed = Compress(data);
	CountingStream packed;
	Fill(packed, compressed.substr(0, compressed.size() / 2));
	QXDeflateReader reader;
	reader.Open(&packed);

	testing::internal::CaptureStdout();
	const std::string got = ReadAll(reader);
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_LT(got.size(), data.size());
	// What was delivered before the failure must still be a correct prefix of the data, so a
	// caller may have used good bytes before the error shows.
	EXPECT_EQ(got, data.substr(0, got.size()));
	EXPECT_EQ(reader.GetError(), Z_DATA_ERROR);
	EXPECT_EQ(printed, "zpipe: invalid or incomplete deflate data\n");
}

// In 0xFF the lowest bit marks a final block and the next two bits, 11, give the type 3. The read
// fails on the first block header, so no byte is delivered.
TEST(Deflate, CorruptDataIsAnError) {
	// a block type of 3 is invalid in the first byte
	const std::string bad("\xFF\xFF\xFF\xFF", 4);
	CountingStream packed;
	Fill(packed, bad);
	QXDeflateReader reader;
	reader.Open(&packed);
	testing::internal::CaptureStdout();
	char bytes[16];
	EXPECT_EQ(reader.ReadBytes(bytes, 16), 0u);
	// Takes the captured output and drops it, which ends the capture and keeps the error line out
	// of the test log.
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(reader.GetError(), Z_DATA_ERROR);
}

TEST(Deflate, WriterCountsNothingItsTargetRefused) {
	const std::string data = Sample(100000);
	StingyStream target(0xFFFFFFFF, 100);
	QXDeflateWriter writer;
	// Level 0 stores the data without compressing it, so the output is at least as large as the
	// input and the target is bound to fall short during this one write.
	writer.SetCompressionLevel(0);
	writer.Open(&target);
	EXPECT_EQ(writer.WriteBytes(data.data(), 100000), 0u);
	EXPECT_TRUE(writer.HasFailed());
	EXPECT_EQ(writer.GetLength(), 0u);
	// The failure sticks: later writes move nothing until the writer is opened again.
	EXPECT_EQ(writer.WriteBytes(data.data(), 10), 0u);
	writer.Close();

	EXPECT_TRUE(writer.Open(&target)) << "a new opening starts clean";
	EXPECT_FALSE(writer.HasFailed());
}

TEST(Deflate, ClosedStreamsMoveNothing) {
	QXDeflateReader reader;
	QXDeflateWriter writer;
	char bytes[4] = {};
	EXPECT_EQ(reader.GetCapabilities(), 0u);
	EXPECT_EQ(writer.GetCapabilities(), 0u);
	EXPECT_EQ(reader.ReadBytes(bytes, 4), 0u);
	EXPECT_EQ(writer.WriteBytes(bytes, 4), 0u);

	QXMemStream target;
	writer.SetWindowBits(99);
	EXPECT_FALSE(writer.Open(&target)) << "zlib refuses the window bits";
	EXPECT_EQ(writer.GetCapabilities(), 0u);
	reader.SetWindowBits(99);
	EXPECT_FALSE(reader.Open(&target));
}

// Window bits of 15 add the zlib wrapper, and the reader needs the same setting since it otherwise
// expects raw deflate. In the first byte, 0x78, the low digit 8 names deflate and the high digit 7
// stands for a window of 2 to the power 7 + 8, or 32K.
TEST(Deflate, ZlibWrappedDataWithMatchingWindowBits) {
	const std::string data = Sample(9000);
	QXMemStream packed;
	QXDeflateWriter writer;
	writer.SetWindowBits(15);
	writer.Open(&packed);
	writer.WriteBytes(data.data(), static_cast<uint32_t>(data.size()));
	writer.Close();
	EXPECT_EQ(static_cast<uint8_t>(Contents(packed)[0]), 0x78) << "a zlib header";

	packed.Seek(0, SEEK_SET);
	QXDeflateReader reader;
	reader.SetWindowBits(15);
	reader.Open(&packed);
	EXPECT_EQ(ReadAll(reader), data);
}

TEST(Zip, BufferFormsRoundTrip) {
	const std::string data = Sample(70000);
	QXLeanArray<uint8_t> packed;
	ASSERT_EQ(QXZip::Deflate(data.data(), static_cast<uint32_t>(data.size()), packed, 9), 0);
	EXPECT_LT(packed.Size(), data.size());
	QXLeanArray<uint8_t> unpacked;
	ASSERT_EQ(QXZip::Inflate(packed.Data(), packed.Size(), unpacked), 0);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked.Data()), unpacked.Size()), data);

	// the output array may hold the input
	ASSERT_EQ(QXZip::Inflate(packed.Data(), packed.Size(), packed), 0);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(packed.Data()), packed.Size()), data);

	QXLeanArray<uint8_t> empty;
	// No input is not an error: both calls report success and zero bytes come back.
	ASSERT_EQ(QXZip::Deflate(data.data(), 0, empty, 9), 0);
	QXLeanArray<uint8_t> nothing;
	ASSERT_EQ(QXZip::Inflate(empty.Data(), empty.Size(), nothing), 0);
	EXPECT_EQ(nothing.Size(), 0u);
}

TEST(Zip, BadDataFailsAndLeavesTheArrayAlone) {
	const std::string data = Sample(40000);
	QXLeanArray<uint8_t> packed;
	ASSERT_EQ(QXZip::Deflate(data.data(), static_cast<uint32_t>(data.size()), packed, 9), 0);

	QXLeanArray<uint8_t> out;
	// Three elements of 7 act as a marker: after each failed Inflate the size, and after the first
	// also the last element, must be unchanged, so the result may be stored only once inflation
	// has succeeded.
	out.Init(3);
	out.Fill(7);
	EXPECT_EQ(QXZip::Inflate(packed.Data(), packed.Size() / 2, out), Z_DATA_ERROR);
	ASSERT_EQ(out.Size(), 3u);
	EXPECT_EQ(out.Elem(2), 7);

	EXPECT_EQ(QXZip::Inflate("\xFF\xFF\xFF\xFF", 4, out), Z_DATA_ERROR);
	EXPECT_EQ(out.Size(), 3u);

	// the input itself, when it lives in the array, survives a failure
	const uint32_t half = packed.Size() / 2;
	const std::string before(reinterpret_cast<char*>(packed.Data()), packed.Size());
	EXPECT_EQ(QXZip::Inflate(packed.Data(), half, packed), Z_DATA_ERROR);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(packed.Data()), packed.Size()), before);
}

// Deflate can't rely on AtEnd alone. If it did, this source would keep it looping after the last
// byte; a read that returns nothing has to finish the stream as well.
TEST(Zip, DeflateEndsOnAnEmptyReadWhenTheSourceNeverSaysItEnded) {
	std::string data = Sample(50000);
	EndlessEndStream source;
	source.SetBuffer(&data[0], static_cast<uint32_t>(data.size()), static_cast<uint32_t>(data.size()));
	QXMemStream packed;
	ASSERT_EQ(QXZip::Deflate(source, packed, 6), 0);

	packed.Seek(0, SEEK_SET);
	QXMemStream unpacked;
	ASSERT_EQ(QXZip::Inflate(packed, unpacked), 0);
	EXPECT_EQ(Contents(unpacked), data);
}

TEST(Zip, ShortWriteToTheTargetIsAFileError) {
	const std::string data = Sample(50000);
	QXByteStream source;
	source.SetBuffer(const_cast<char*>(data.data()), 50000, 50000);
	StingyStream target(0xFFFFFFFF, 10);
	EXPECT_EQ(QXZip::Deflate(source, target, 6), Z_ERRNO);
}

// Z_BUF_ERROR yields the ok text, so success has to be judged by comparing the code with 0, not by
// the text. The Z_DATA_ERROR text is the line the reader prints for truncated data, there with a
// newline added.
TEST(Zip, ErrorTexts) {
	EXPECT_STREQ(QXZip::ErrorText(Z_VERSION_ERROR), "zpipe: zlib version mismatch!");
	EXPECT_STREQ(QXZip::ErrorText(Z_MEM_ERROR), "zpipe: out of memory");
	EXPECT_STREQ(QXZip::ErrorText(Z_DATA_ERROR), "zpipe: invalid or incomplete deflate data");
	EXPECT_STREQ(QXZip::ErrorText(Z_STREAM_ERROR), "zpipe: invalid compression level");
	EXPECT_STREQ(QXZip::ErrorText(Z_BUF_ERROR), "zpipe: ok");
	EXPECT_STREQ(QXZip::ErrorText(Z_ERRNO), "zpipe: ok") << "no standard stream reports an error";
}
