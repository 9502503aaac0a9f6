/*
 * Drives the file stream through its open modes, its cursor and length bookkeeping, files beyond
 * 32-bit positions, and entries of mounted zip archives. Fixture helpers create the files, a
 * stream opens them by relative path, and the outcome is then read back, often outside the stream.
 * A stream object can be reopened after Close, and several tests rely on that. The last tests
 * cover log printing and the zip error texts.
 */
#include "qx-util/FileFixtures.h"

#include "qx-util/files/QXFileStream.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-util/codecs/QXZip.h"

#include <gtest/gtest.h>
#include <zlib.h>

using FileStream = FileTest;

TEST_F(FileStream, ModesGiveTheirCapabilitiesAndLengths) {
	MakeFile("data.bin", std::string(1000, 'd'));
	struct Case {
		uint32_t mode;
		uint32_t caps;
		uint32_t length;
	};
	// The modes run in order on one file, so the truncating READ_WRITE_NEW must come last or the
	// others would find length 0. READ gives 5 and WRITE gives 6: bit 1 goes with reading, bit 2
	// with writing, and 4 is set in both.
	const Case cases[] = {
		{ QXFileStream::APPEND, 7, 1000 },
		{ QXFileStream::READ, 5, 1000 },
		{ QXFileStream::READ_WRITE, 7, 1000 },
		{ QXFileStream::READ_WRITE_AFFIRM, 7, 1000 },
		{ QXFileStream::WRITE, 6, 1000 },
		{ QXFileStream::READ_WRITE_NEW, 7, 0 },
	};
	for (const Case& c : cases) {
		QXFileStream stream;
		ASSERT_TRUE(stream.Open("data.bin", c.mode)) << "mode " << c.mode;
		EXPECT_EQ(stream.GetCapabilities(), c.caps) << "mode " << c.mode;
		EXPECT_EQ(stream.GetLength(), c.length) << "mode " << c.mode;
	}
	EXPECT_EQ(ReadFile("data.bin"), "") << "the new mode truncated it";
}

TEST_F(FileStream, OpenFailsForMissingFilesWhereTheModeCreatesNone) {
	QXFileStream stream;
	// WRITE opens existing files only; the check that follows makes sure the failed attempt left
	// no empty file behind.
	EXPECT_FALSE(stream.Open("missing.bin", QXFileStream::WRITE));
	EXPECT_FALSE(Exists("missing.bin"));
	EXPECT_FALSE(stream.Open("missing.bin", QXFileStream::READ));
	EXPECT_FALSE(stream.Open("missing.bin", QXFileStream::READ_WRITE));
	EXPECT_FALSE(stream.Open("missing.bin", 6));
	EXPECT_FALSE(stream.Open("", QXFileStream::READ_WRITE_NEW));
	EXPECT_FALSE(stream.Open(nullptr, QXFileStream::READ_WRITE_NEW));
	MakeFolder("folder");
	EXPECT_FALSE(stream.Open("folder", QXFileStream::READ)) << "a folder is no file";
	EXPECT_EQ(stream.GetCapabilities(), 0u);
}

TEST_F(FileStream, CreatingModesMakeMissingFolders) {
	QXFileStream stream;
	// Neither a nor a/b exists yet, so the open has to create both before the file.
	ASSERT_TRUE(stream.Open("a/b/c.txt", QXFileStream::READ_WRITE_AFFIRM));
	EXPECT_EQ(stream.GetLength(), 0u);
	stream.WriteBytes("hello", 5);
	stream.Close();
	EXPECT_EQ(ReadFile("a/b/c.txt"), "hello");

	ASSERT_TRUE(stream.Open("x/y.txt", QXFileStream::READ_WRITE_NEW));
	stream.Close();
	EXPECT_TRUE(Exists("x/y.txt"));
}

TEST_F(FileStream, WritesGrowTheLengthOnlyPastTheEnd) {
	MakeFile("data.bin", std::string(100, 'o'));
	QXFileStream stream;
	ASSERT_TRUE(stream.Open("data.bin", QXFileStream::READ_WRITE));
	EXPECT_EQ(stream.WriteBytes("0123456789", 10), 10u);
	EXPECT_EQ(stream.GetLength(), 100u);
	EXPECT_EQ(stream.Seek(95, SEEK_SET), 0);
	// Five of the ten bytes overwrite positions 95 to 99 and five extend the file, giving 105. The
	// earlier write at 0 stayed inside the file and left the length at 100.
	EXPECT_EQ(stream.WriteBytes("0123456789", 10), 10u);
	EXPECT_EQ(stream.GetLength(), 105u);
	// Seeking beyond the end is refused instead of leaving a gap; 106 is one past the length of
	// 105.
	EXPECT_EQ(stream.Seek(106, SEEK_SET), -1);

	stream.Seek(0, SEEK_SET);
	EXPECT_EQ(stream.ReadToString(3), "012");
	EXPECT_EQ(stream.GetCursor(), 3u);
}

// The stream counts its position rather than asking the file each time; the
// count must agree with the file through reads, writes, seeks and appends.
TEST_F(FileStream, CursorFollowsReadsWritesSeeksAndAppends) {
	MakeFile("data.bin", "0123456789");
	QXFileStream stream;
	ASSERT_TRUE(stream.Open("data.bin", QXFileStream::READ_WRITE));
	char bytes[8];
	EXPECT_EQ(stream.ReadBytes(bytes, 4), 4u);
	EXPECT_EQ(stream.GetCursor(), 4u);
	EXPECT_EQ(stream.Seek(8, SEEK_SET), 0);
	EXPECT_EQ(stream.WriteBytes("abcd", 4), 4u);
	EXPECT_EQ(stream.GetCursor(), 12u);
	EXPECT_EQ(stream.GetLength(), 12u);
	EXPECT_EQ(stream.Seek(20, SEEK_SET), -1);
	EXPECT_EQ(stream.GetCursor(), 12u);
	// The file now reads 01234567abcd, so from 6 only six bytes are left and the cursor has to
	// advance by the six delivered, not the eight requested.
	EXPECT_EQ(stream.Seek(6, SEEK_SET), 0);
	EXPECT_EQ(stream.ReadBytes(bytes, 8), 6u) << "a read cut short by the end";
	EXPECT_EQ(std::string(bytes, 6), "67abcd");
	EXPECT_EQ(stream.GetCursor(), 12u);
	stream.Close();

	// appending writes land at the end wherever the cursor stood
	ASSERT_TRUE(stream.Open("data.bin", QXFileStream::APPEND));
	// If the write counted on from this seek, the cursor would read 4. It has to read 14, the old
	// length 12 plus the two bytes appended.
	EXPECT_EQ(stream.Seek(2, SEEK_SET), 0);
	EXPECT_EQ(stream.WriteBytes("xy", 2), 2u);
	EXPECT_EQ(stream.GetCursor(), 14u);
	EXPECT_EQ(stream.GetLength(), 14u);
}

// Sparse files past 2 and 4 GiB: a stream reads and writes at every
// position its 32-bit cursor names, stops short of the next, and never
// lands at a wrapped position.
TEST_F(FileStream, PositionsPast2GiBAreReachedAndPast32BitsRefused) {
	const uint64_t gib = uint64_t(1) << 30;
	const uint32_t pastTwo = static_cast<uint32_t>(2 * gib + 10);
	for (const uint64_t size : {3 * gib, 5 * gib}) {
		SCOPED_TRACE(size);
		MakeFile("big.bin", "firstbytes");
		// Extending by truncate leaves a hole that reads as zeros, so the file takes little disk
		// space. The ten bytes at the start act as a marker: a position wrapped to a small value
		// would overwrite them.
		ASSERT_EQ(truncate(Host("big.bin").c_str(), static_cast<off_t>(size)), 0);
		QXFileStream stream;
		ASSERT_TRUE(stream.Open("big.bin", QXFileStream::READ_WRITE));
		// 3 GiB fits in the 32-bit length, 5 GiB does not and must be reported as unknown instead
		// of as its lower 32 bits, which would be 1 GiB.
		EXPECT_EQ(stream.GetLength(), size < (uint64_t(1) << 32) ? size : QXStream::UNKNOWN_LENGTH);
		ASSERT_EQ(stream.Seek(pastTwo, SEEK_SET), 0);
		EXPECT_EQ(stream.WriteBytes("ABCD", 4), 4u);
		ASSERT_EQ(stream.Seek(pastTwo - 2, SEEK_SET), 0);
		// c_str() ends the expected text at its first zero byte, so an empty string is expected
		// although six bytes are read. The cursor still moves over all six, from pastTwo - 2 to
		// pastTwo + 4.
		EXPECT_EQ(stream.ReadToString(6), std::string("\0\0ABCD", 6).c_str());
		EXPECT_EQ(stream.GetCursor(), pastTwo + 4);

		const bool longer = size > QXFileStream::REACH;
		// In the 3 GiB file this position lies past the end and is refused like any other such
		// seek. Only the 5 GiB file has bytes on both sides of the limit, so the remaining checks
		// run for it alone.
		EXPECT_EQ(stream.Seek(QXFileStream::REACH - 2, SEEK_SET), longer ? 0 : -1);
		if (longer) {
			char bytes[8];
			testing::internal::CaptureStdout();
			EXPECT_EQ(stream.ReadBytes(bytes, 8), 2u) << "a read stops at the last position counted";
			EXPECT_TRUE(stream.AtEnd());
			EXPECT_EQ(stream.WriteBytes("over", 4), 0u);
			EXPECT_EQ(stream.GetCursor(), QXFileStream::REACH);
			EXPECT_EQ(stream.Seek(1, SEEK_CUR), -1);
			const std::string log = testing::internal::GetCapturedStdout();
			EXPECT_NE(log.find("a stream counts positions up to 4294967294; the read from 4294967292 stops there"),
				std::string::npos) << log;
		}
		stream.Close();
		// Reads the file without the stream, so an error in the stream's own position counting
		// cannot hide a misplaced write. At the limit the 5 GiB file still has its untouched zero,
		// and the 3 GiB file has ended.
		std::ifstream host(Host("big.bin"), std::ios::binary);
		char start[10];
		host.read(start, 10);
		EXPECT_EQ(std::string(start, 10), "firstbytes");
		host.seekg(static_cast<std::streamoff>(QXFileStream::REACH));
		EXPECT_EQ(host.get(), longer ? 0 : EOF) << "nothing written past the reach";
	}
}

TEST_F(FileStream, ClosedStreamMovesNothing) {
	QXFileStream stream;
	char byte;
	EXPECT_EQ(stream.ReadBytes(&byte, 1), 0u);
	EXPECT_EQ(stream.GetCursor(), 0xFFFFFFFFu);
	EXPECT_EQ(stream.SetCursor(0), -1);
	EXPECT_EQ(stream.GetLength(), 0u);
	// The write moves nothing but still refreshes the length from a position it cannot get, which
	// turns the 0 above into 0xFFFFFFFF until Close resets it.
	EXPECT_EQ(stream.WriteBytes("x", 1), 0u);
	EXPECT_EQ(stream.GetLength(), 0xFFFFFFFFu) << "the failed position report leaves the length unknown";
	stream.Close();
	EXPECT_EQ(stream.GetLength(), 0u);
}

TEST_F(FileStream, ReadsInsideAMountedArchive) {
	MakeZip("pack.zip", "[('dir/inner.txt', 'zipped text ' * 100)]");
	ASSERT_TRUE(QXFileTools::MountVirtualDirectory("mnt/pack", "pack.zip"));

	QXFileStream stream;
	ASSERT_TRUE(stream.OpenForRead("mnt/pack/dir/inner.txt"));
	EXPECT_EQ(stream.GetLength(), 1200u);
	EXPECT_EQ(stream.ReadToString(1200), [] {
		std::string text;
		for (int i = 0; i < 100; ++i) text += "zipped text ";
		return text;
	}());
	// Goes back after the entry was read to its end; the 7 skips "zipped " and lands on "text".
	stream.Seek(7, SEEK_SET);
	EXPECT_EQ(stream.ReadToString(4), "text");

	EXPECT_FALSE(stream.OpenForWrite("mnt/pack/dir/new.txt")) << "archives are read-only";
}

// The entry exists, so a refusal here comes from the mode and not from a missing file. Modes that
// could write must fail even where they could also read.
TEST_F(FileStream, AnArchiveEntryOpensOnlyForReading) {
	MakeZip("pack.zip", "[('entry.txt', 'abcd')]");
	ASSERT_TRUE(QXFileTools::MountVirtualDirectory("mnt", "pack.zip"));
	const struct {
		uint32_t mode;
		bool opens;
	} cases[] = {
		{ QXFileStream::APPEND, false },
		{ QXFileStream::READ, true },
		{ QXFileStream::READ_WRITE, false },
		{ QXFileStream::READ_WRITE_AFFIRM, false },
		{ QXFileStream::READ_WRITE_NEW, false },
		{ QXFileStream::WRITE, false },
	};
	for (const auto& c : cases) {
		QXFileStream stream;
		EXPECT_EQ(stream.Open("mnt/entry.txt", c.mode), c.opens) << "mode " << c.mode;
		EXPECT_EQ(stream.GetCapabilities() != 0, c.opens) << "mode " << c.mode << ": a refused open holds no file";
	}
}

TEST_F(FileStream, LogOutPrintsToAHandleOrToStandardOutput) {
	QXVfsHandle* log = qx_fopen("log.txt", "wb");
	ASSERT_NE(log, nullptr);
	QXLogOut::PrintTo(log, "%s=%d\n", "answer", 42);
	qx_fclose(log);
	EXPECT_EQ(ReadFile("log.txt"), "answer=42\n");

	testing::internal::CaptureStdout();
	QXLogOut::PrintTo(nullptr, "to %s", "stdout");
	QXLogOut::Print(" and %d", 1);
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout and 1");
}

TEST_F(FileStream, ZipErrorTextWritesNothingToStandardError) {
	testing::internal::CaptureStderr();
	EXPECT_STREQ(QXZip::ErrorText(Z_DATA_ERROR), "zpipe: invalid or incomplete deflate data");
	EXPECT_STREQ(QXZip::ErrorText(-5), "zpipe: ok");
	// Pushes out text still buffered in the handle, so that a stray message would show up in the
	// capture.
	qx_fflush(qx_stderr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
