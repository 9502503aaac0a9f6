/*
 * Exercises the stdio-like qx_ calls on entries of mounted ZIP archives and on real host files,
 * and pins down where the two agree and where they differ. A typical test builds an archive,
 * mounts it on a folder, opens a path with qx_fopen and works through the returned handle until
 * qx_fclose. Mounts and the working directory are reached without passing a file system object, so
 * a later mount or qx_chdir affects the opens that follow it. Handles already open are expected to
 * keep their own data, which the remount tests check on one thread and then on two.
 */
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/QXVfsHandle.h"
#include "qx-vfs/ZipFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>

namespace {

using VfsHandle = VfsTest;

// Reads from the current position, not from the start, so a caller that wants the whole text again
// must seek to 0 first. With an item size of 1 the return value is a byte count, and appending by
// count keeps zero bytes. The first read of 0 ends the loop, so an error looks the same as the
// end.
std::string ReadRest(QXVfsHandle* file) {
	std::string out;
	char buffer[1000];
	for (size_t got; (got = qx_fread(buffer, 1, sizeof buffer, file)) > 0;) out.append(buffer, got);
	return out;
}

using VfsHandleThreads = VfsTest;

} // namespace

TEST_F(VfsHandle, ReadsSeeksAndRereadsAnEntryOfAMountedArchive) {
	const std::string script = PatternText(500);
	const std::string big = PatternText(30000, 9);
	MountArchive("/game", ZipBuilder()
		.Add("lua/Main.lua", script)
		.Add("art/big.dat", big, ZipBuilder::kDeflated)
		.Build());

	// Both paths differ in letter case from the mount point or the entry name, so the lookup has
	// to ignore case in each part.
	for (const auto& [path, text] : {std::pair<const char*, const std::string&>{"/GAME/lua/main.lua", script},
		     std::pair<const char*, const std::string&>{"/game/Art/big.dat", big}}) {
		SCOPED_TRACE(path);
		QXVfsHandle* file = qx_fopen(path, "rb");
		ASSERT_TRUE(file);
		char buffer[100];
		ASSERT_EQ(qx_fread(buffer, 1, 100, file), 100u);
		EXPECT_EQ(std::string(buffer, 100), text.substr(0, 100));

		ASSERT_EQ(qx_fseek(file, 200, SEEK_SET), 0);
		EXPECT_EQ(qx_ftell(file), 200);
		// The result counts items, not bytes: five items of ten bytes return 5 while 50 bytes
		// arrive.
		ASSERT_EQ(qx_fread(buffer, 10, 5, file), 5u);
		EXPECT_EQ(std::string(buffer, 50), text.substr(200, 50));

		ASSERT_EQ(qx_fseek(file, 0, SEEK_END), 0);
		EXPECT_EQ(qx_ftell(file), static_cast<int32_t>(text.size()));
		// On an entry the seek alone is enough to report end of file; no read has to fail first.
		EXPECT_TRUE(qx_feof(file));
		// past the end as on a host file: nothing to read there
		EXPECT_EQ(qx_fseek(file, 1, SEEK_CUR), 0);
		EXPECT_EQ(qx_ftell(file), static_cast<int32_t>(text.size() + 1));
		EXPECT_EQ(qx_fread(buffer, 1, 1, file), 0u);

		ASSERT_EQ(qx_fseek(file, 0, SEEK_SET), 0);
		EXPECT_FALSE(qx_feof(file));
		EXPECT_EQ(ReadRest(file), text);
		EXPECT_EQ(qx_fclose(file), 0);
	}

	// relative to a working directory inside the archive
	ASSERT_EQ(qx_chdir("/game/lua"), 0);
	QXVfsHandle* file = qx_fopen("main.LUA", "r");
	ASSERT_TRUE(file);
	EXPECT_EQ(ReadRest(file), script);
	qx_fclose(file);
	EXPECT_FALSE(qx_fopen("missing.lua", "r"));
	EXPECT_FALSE(qx_fopen("/game/lua", "r")) << "a folder is not a file";
}

TEST_F(VfsHandle, NothingInsideAMountIsWrittenOrCreated) {
	// the mount shadows a real host folder, so a write that slipped through would show
	const std::string shadow = mDir.Path() + "shadow/";
	mDir.Write("shadow/host-only.txt", "host");
	MountArchive(shadow, ZipBuilder().Add("entry.txt", "archived").Build());

	for (const char* mode : {"w", "wb", "a", "w+"}) {
		EXPECT_FALSE(qx_fopen((shadow + "new.txt").c_str(), mode)) << mode;
		EXPECT_FALSE(qx_fopen((shadow + "entry.txt").c_str(), mode)) << mode;
	}
	// Asks the host directly, because an open through the mount would see only the archive and
	// could not reveal a stray file.
	EXPECT_FALSE(HostExists(shadow + "new.txt"));
	EXPECT_FALSE(HostExists(shadow + "entry.txt"));
	EXPECT_FALSE(qx_fopen((shadow + "host-only.txt").c_str(), "r")) << "no fallback to the host";

	// An update mode that neither truncates nor creates is accepted on an entry; the refusal comes
	// later, at each write call.
	QXVfsHandle* file = qx_fopen((shadow + "entry.txt").c_str(), "rb+");
	ASSERT_TRUE(file);
	EXPECT_EQ(qx_fwrite("xy", 1, 2, file), 0u);
	EXPECT_EQ(qx_fputc('x', file), EOF);
	EXPECT_EQ(qx_fputs("x", file), EOF);
	EXPECT_EQ(qx_fprintf(file, "%d", 5), -1);
	// Flush, setvbuf and ferror give no hint of the refused writes, so a caller learns of them
	// only from the write calls' own results.
	EXPECT_EQ(qx_fflush(file), 0);
	EXPECT_EQ(qx_ferror(file), 0);
	EXPECT_EQ(qx_fileno(file), -1);
	EXPECT_EQ(qx_setvbuf(file, nullptr, _IONBF, 0), 0);
	// Getting the full text also shows that the refused writes did not move the position away from
	// 0.
	EXPECT_EQ(ReadRest(file), "archived");
	qx_fclose(file);
}

// Lua's io and os libraries turn errno into the message a script sees.
TEST_F(VfsHandle, RefusalsInsideAMountSetErrnoLikeTheHost) {
	MountArchive("/m", ZipBuilder().Add("dir/in.txt", "archived").Build());
	// Clearing errno first keeps a stale code from passing. A call that unexpectedly succeeds
	// gives -1, which matches none of the expected codes.
	const auto errnoAfter = [](const std::function<bool()>& failed) {
		errno = 0;
		return failed() ? errno : -1;
	};
	// Modes that would write give EROFS whether or not the entry exists; a missing name gives
	// ENOENT only when opened for reading.
	EXPECT_EQ(errnoAfter([] { return !qx_fopen("/m/dir/in.txt", "w"); }), EROFS);
	EXPECT_EQ(errnoAfter([] { return !qx_fopen("/m/dir/new.txt", "a"); }), EROFS);
	EXPECT_EQ(errnoAfter([] { return !qx_fopen("/m/dir/none.txt", "r"); }), ENOENT);
	EXPECT_EQ(errnoAfter([] { return !qx_fopen("/m/nodir/in.txt", "r"); }), ENOENT);
	EXPECT_EQ(errnoAfter([] { return qx_remove("/m/dir/in.txt") == -1; }), EROFS);
	EXPECT_EQ(errnoAfter([] { return qx_rmdir("/m/dir") == -1; }), EROFS);
	EXPECT_EQ(errnoAfter([] { return qx_rename("/m/dir/in.txt", "/m/dir/out.txt") == -1; }), EROFS);
	EXPECT_EQ(errnoAfter([] { return qx_ensure_path("/m/dir/sub") == -1; }), EROFS);
	EXPECT_EQ(errnoAfter([] { return qx_chdir("/m/nodir") == -1; }), ENOENT);

	QXVfsHandle* file = qx_fopen("/m/dir/in.txt", "r+");
	ASSERT_TRUE(file);
	// Through an open handle the code is EBADF, as POSIX gives for a descriptor not open for
	// writing, while calls that take a path give EROFS.
	EXPECT_EQ(errnoAfter([&] { return qx_fwrite("x", 1, 1, file) == 0; }), EBADF);
	EXPECT_EQ(errnoAfter([&] { return qx_fputs("x", file) == EOF; }), EBADF);
	EXPECT_EQ(errnoAfter([&] { return qx_fputc('x', file) == EOF; }), EBADF);
	EXPECT_EQ(errnoAfter([&] { return qx_fprintf(file, "x") == -1; }), EBADF);
	qx_fclose(file);
}

TEST_F(VfsHandle, EntriesDeliverUnsignedBytesAndLinesLikeStdio) {
	// The first literal is split because a hex escape takes in all hex digits that follow, and a
	// to f are such digits. The explicit length 8 keeps the zero byte inside the second entry.
	MountArchive("/m", ZipBuilder()
		.Add("bytes", "\xFF" "abcdef")
		.Add("zero", std::string("one\0two\n", 8))
		.Build());
	QXVfsHandle* file = qx_fopen("/m/bytes", "r");
	ASSERT_TRUE(file);
	// The byte 0xFF must come back as 255; passed through a signed char it would be -1 and look
	// like EOF.
	EXPECT_EQ(qx_fgetc(file), 255);
	char line[4];
	// A size of 4 leaves room for three characters and the terminator, so the six letters take
	// exactly two calls.
	EXPECT_STREQ(qx_fgets(line, 4, file), "abc");
	EXPECT_STREQ(qx_fgets(line, 4, file), "def");
	EXPECT_EQ(qx_fgets(line, 4, file), nullptr);
	EXPECT_EQ(qx_getc(file), EOF);
	EXPECT_EQ(qx_fgets(line, 1, file), nullptr);
	qx_fclose(file);

	file = qx_fopen("/m/zero", "r");
	ASSERT_TRUE(file);
	char buffer[32];
	// On an entry a zero byte ends the line and is consumed: the first call stops after "one" and
	// the next starts at the "t" of "two".
	EXPECT_STREQ(qx_fgets(buffer, sizeof buffer, file), "one");
	EXPECT_STREQ(qx_fgets(buffer, sizeof buffer, file), "two\n");
	EXPECT_EQ(qx_fgets(buffer, sizeof buffer, file), nullptr);
	qx_fclose(file);
}

TEST_F(VfsHandle, EndOfFileComesWithTheLastByteOfAnEntry) {
	MountArchive("/m", ZipBuilder().Add("ab", "ab").Build());
	const std::string hostPath = mDir.Write("ab", "ab");
	QXVfsHandle* entry = qx_fopen("/m/ab", "r");
	QXVfsHandle* host = qx_fopen(hostPath.c_str(), "r");
	ASSERT_TRUE(entry);
	ASSERT_TRUE(host);
	char buffer[2];
	ASSERT_EQ(qx_fread(buffer, 1, 2, entry), 2u);
	ASSERT_EQ(qx_fread(buffer, 1, 2, host), 2u);
	EXPECT_TRUE(qx_feof(entry));
	EXPECT_FALSE(qx_feof(host)) << "a host file only after a read ran into the end";
	EXPECT_EQ(qx_fgetc(host), EOF);
	EXPECT_TRUE(qx_feof(host));
	qx_fclose(entry);
	qx_fclose(host);
}

TEST_F(VfsHandle, PushesBackOnEntriesAndHostFiles) {
	MountArchive("/m", ZipBuilder().Add("t", "abc").Build());
	QXVfsHandle* entry = qx_fopen("/m/t", "r");
	ASSERT_TRUE(entry);
	EXPECT_EQ(qx_ungetc('z', entry), EOF) << "nothing to push back at the start";
	EXPECT_EQ(qx_fgetc(entry), 'a');
	// An entry returns 0 for a successful push-back, where a host file returns the character, so
	// callers should compare with EOF only. The position goes from 1 back to 0, and the pushed "z"
	// is read in place of "a", followed by "b".
	EXPECT_EQ(qx_ungetc('z', entry), 0);
	EXPECT_EQ(qx_ftell(entry), 0);
	EXPECT_EQ(qx_fgetc(entry), 'z');
	EXPECT_EQ(qx_fgetc(entry), 'b');
	qx_fclose(entry);

	QXVfsHandle* host = qx_fopen(mDir.Write("t", "abc").c_str(), "r");
	ASSERT_TRUE(host);
	EXPECT_EQ(qx_fgetc(host), 'a');
	EXPECT_EQ(qx_ungetc('z', host), 'z');
	EXPECT_EQ(qx_fgetc(host), 'z');
	qx_fclose(host);

	// Lua's end-of-file probe gives back whatever getc returned, EOF included;
	// giving back EOF must change nothing
	for (const std::string& path : {mDir.Path() + "t", std::string("/m/t")}) {
		SCOPED_TRACE(path);
		QXVfsHandle* file = qx_fopen(path.c_str(), "r");
		ASSERT_TRUE(file);
		ASSERT_EQ(qx_fseek(file, 0, SEEK_END), 0);
		EXPECT_EQ(qx_getc(file), EOF);
		EXPECT_EQ(qx_ungetc(EOF, file), EOF);
		EXPECT_EQ(qx_ftell(file), 3);
		EXPECT_EQ(qx_getc(file), EOF);
		qx_fclose(file);
	}
}

// The 64-bit seek and tell hold positions past 4 GiB whole; the 32-bit
// tell refuses one it cannot hold.
TEST_F(VfsHandle, SeekoAndTelloHoldPositionsPast4GiB) {
	const std::string path = mDir.Write("big.bin", "start");
	// This is 4294967306, which does not fit in 32 bits; cut to its low 32 bits it would be 10.
	const int64_t past = (int64_t(1) << 32) + 10;
	// Growing the file by truncate gives it the length past + 100 without writing the gap.
	ASSERT_EQ(truncate(path.c_str(), past + 100), 0);
	QXVfsHandle* file = qx_fopen(path.c_str(), "r+b");
	ASSERT_TRUE(file);
	ASSERT_EQ(qx_fseeko(file, past, SEEK_SET), 0);
	EXPECT_EQ(qx_ftello(file), past);
	errno = 0;
	EXPECT_EQ(qx_ftell(file), -1);
	EXPECT_EQ(errno, EOVERFLOW);
	ASSERT_EQ(qx_fwrite("far", 1, 3, file), 3u);
	// In update mode stdio requires a seek or flush between a write and the read that follows it.
	ASSERT_EQ(qx_fseeko(file, 0, SEEK_SET), 0);
	char start[5];
	ASSERT_EQ(qx_fread(start, 1, 5, file), 5u);
	EXPECT_EQ(std::string(start, 5), "start") << "nothing landed at the wrapped position";
	// The end is at past + 100, so going back 97 gives past + 3, just behind "far"; the next seek
	// of -3 returns to its first byte.
	ASSERT_EQ(qx_fseeko(file, -(100 - 3), SEEK_END), 0);
	EXPECT_EQ(qx_ftello(file), past + 3);
	ASSERT_EQ(qx_fseeko(file, -3, SEEK_CUR), 0);
	char far[3];
	ASSERT_EQ(qx_fread(far, 1, 3, file), 3u);
	EXPECT_EQ(std::string(far, 3), "far");
	qx_fclose(file);
}

// A script can hold a file open while it remounts or unmounts the folder.
TEST_F(VfsHandle, OpenEntriesOutliveTheirMount) {
	const std::string small = PatternText(100);
	const std::string big = PatternText(20000, 3);
	MountArchive("/m", ZipBuilder().Add("small", small).Add("big", big, ZipBuilder::kDeflated).Build());
	QXVfsHandle* smallFile = qx_fopen("/m/small", "r");
	QXVfsHandle* bigFile = qx_fopen("/m/big", "r");
	ASSERT_TRUE(smallFile);
	ASSERT_TRUE(bigFile);
	MountArchive("/m", ZipBuilder().Add("small", "replaced").Build(), "other.zip");
	// A null archive path unmounts the folder, so from here on only the open handles can still
	// reach the first archive's data.
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/m", nullptr), 0);

	EXPECT_EQ(ReadRest(smallFile), small);
	EXPECT_EQ(ReadRest(bigFile), big);
	// Rewinding after the end makes the handle produce the deflated text a second time, so its
	// source must last until the close, not just until the first full read.
	ASSERT_EQ(qx_fseek(bigFile, 0, SEEK_SET), 0);
	EXPECT_EQ(ReadRest(bigFile), big);
	qx_fclose(smallFile);
	qx_fclose(bigFile);
}

// The host opens a folder for reading and fails only at the first read, so
// a loader would take the folder for an empty file.
TEST_F(VfsHandle, AFolderIsNoFileInAnyMode) {
	mDir.Write("folder/inside.txt", "x");
	MountArchive("/m", ZipBuilder().Add("dir/in.txt", "archived").Build());
	const std::string folder = mDir.Path() + "folder";
	// The list covers a host folder with and without a trailing slash, a folder inside an archive,
	// and the mount point itself.
	for (const std::string& path : {folder, folder + "/", std::string("/m/dir"), std::string("/m")}) {
		for (const char* mode : {"r", "rb", "r+", "w", "a+"}) {
			EXPECT_FALSE(qx_fopen(path.c_str(), mode)) << path << " " << mode;
		}
	}
	errno = 0;
	EXPECT_FALSE(qx_fopen(folder.c_str(), "rb"));
	EXPECT_EQ(errno, EISDIR);

	QXVfsHandle* file = qx_fopen(mDir.Write("plain.txt", "plain").c_str(), "r");
	ASSERT_TRUE(file);
	EXPECT_EQ(qx_freopen(folder.c_str(), "r", file), nullptr);
	// A failed reopen does not free the handle; the caller still owns it and must close it.
	EXPECT_EQ(qx_fclose(file), 0);
}

TEST_F(VfsHandle, APipeIsRefusedInsteadOfWaitedOn) {
	const std::string pipe = mDir.Path() + "sound.wav";
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	// an open that waits for the pipe's other end ends the test process here
	alarm(10);
	// ENXIO is expected for reading too, although a non-blocking POSIX open of a pipe for reading
	// succeeds without a writer. The checks in the loop do not stop the test, so the alarm is
	// always cancelled below.
	for (const char* mode : {"r", "rb", "w", "a+"}) {
		errno = 0;
		EXPECT_FALSE(qx_fopen(pipe.c_str(), mode)) << mode;
		EXPECT_EQ(errno, ENXIO) << mode;
	}
	alarm(0);
}

TEST_F(VfsHandle, ReopenKeepsTheMountRules) {
	MountArchive("/m", ZipBuilder().Add("in.txt", "archived").Build());
	const std::string hostPath = mDir.Path() + "out.txt";

	QXVfsHandle* file = qx_fopen(hostPath.c_str(), "w");
	ASSERT_TRUE(file);
	// The text is deliberately not flushed here, so finding it on the host later proves that the
	// reopen wrote it out.
	ASSERT_EQ(qx_fputs("host", file), 1);
	// The same pointer comes back although the handle changes from a host file to an archive
	// entry, so copies held by a caller stay usable.
	EXPECT_EQ(qx_freopen("/m/in.txt", "r", file), file);
	EXPECT_EQ(ReadRest(file), "archived");
	EXPECT_EQ(ReadHostFile(hostPath), "host") << "reopening flushed and closed the host file";

	EXPECT_EQ(qx_freopen(hostPath.c_str(), "r", file), file);
	EXPECT_EQ(ReadRest(file), "host");

	EXPECT_EQ(qx_freopen("/m/in.txt", "w", file), nullptr);
	EXPECT_EQ(qx_fgetc(file), EOF) << "a failed reopen leaves an empty handle";
	EXPECT_EQ(qx_fclose(file), 0);
}

TEST_F(VfsHandle, HostFilesKeepTheirStdioBehaviour) {
	ASSERT_EQ(qx_chdir(mDir.Path().c_str()), 0);
	QXVfsHandle* file = qx_fopen("host.txt", "w+");
	ASSERT_TRUE(file);
	EXPECT_EQ(qx_fprintf(file, "%s=%d\n", "n", 42), 5);
	EXPECT_EQ(qx_fputc('x', file), 'x');
	EXPECT_GE(qx_fputs("yz\n", file), 0);
	EXPECT_EQ(qx_fwrite("end", 1, 3, file), 3u);
	EXPECT_EQ(qx_fflush(file), 0);
	// 5 bytes from the formatted line, 1 from "x", 3 from "yz" with its newline and 3 from "end"
	// make 12.
	EXPECT_EQ(qx_ftell(file), 12);
	EXPECT_GE(qx_fileno(file), 0);
	EXPECT_EQ(ReadHostFile(mDir.Path() + "host.txt"), "n=42\nxyz\nend");

	ASSERT_EQ(qx_fseek(file, 0, SEEK_SET), 0);
	char line[16];
	EXPECT_STREQ(qx_fgets(line, sizeof line, file), "n=42\n");
	EXPECT_EQ(qx_fclose(file), 0);
	EXPECT_FALSE(qx_fopen("missing/host.txt", "r"));
}

// A worker opens entries of a folder that the main thread mounts again and
// again: each open finds the folder mounted (a replacement leaves no moment
// without it) and reads one archive's bytes whole, never freed memory. Small
// entries are read at the open, the large one streams on after its mount went.
TEST_F(VfsHandleThreads, OpensOnAnotherThreadHoldTheirMountThroughARemount) {
	const int entries = 8;
	std::string archives[2];
	for (int version = 0; version < 2; ++version) {
		ZipBuilder builder;
		for (int i = 0; i < entries; ++i) {
			// Only the leading digit differs between the two archives, so the reader can check the
			// rest without knowing which one was mounted at its open.
			builder.Add("e" + std::to_string(i) + ".txt", std::to_string(version) + PatternText(100 + 50 * i, i + 1), ZipBuilder::kDeflated);
		}
		builder.Add("big.dat", std::to_string(version) + PatternText(20000, 7), ZipBuilder::kDeflated);
		archives[version] = mDir.Write("v" + std::to_string(version) + ".zip", builder.Build());
	}
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	ASSERT_EQ(fileSystem.Mount("/pack", archives[0].c_str()), 0);

	std::atomic<bool> done(false);
	// A plain int is enough: only the reader thread changes it, and the main thread looks at it
	// after the join.
	int failures = 0;
	std::thread reader([&] {
		for (int round = 0; round < 300; ++round) {
			// Indexes 0 to 7 pick the small entries and 8 picks the large one, so every ninth
			// round streams.
			const int i = round % (entries + 1);
			const bool big = i == entries;
			QXVfsHandle* file = qx_fopen(big ? "/pack/big.dat" : ("/pack/e" + std::to_string(i) + ".txt").c_str(), "rb");
			const std::string text = file ? ReadRest(file) : std::string();
			qx_fclose(file);
			const std::string expected = big ? PatternText(20000, 7) : PatternText(100 + 50 * i, i + 1);
			// The size test must come first: it turns away an empty text from a failed open, for
			// which compare at position 1 would throw.
			if (text.size() != expected.size() + 1 || (text[0] != '0' && text[0] != '1') || text.compare(1, std::string::npos, expected) != 0) {
				++failures;
			}
		}
		done = true;
	});
	// Starts with archive 1, since archive 0 is already mounted, and keeps swapping until the
	// reader is done, so remounts go on throughout its rounds.
	for (int round = 0; !done; ++round) fileSystem.Mount("/pack", archives[(round + 1) % 2].c_str());
	reader.join();
	EXPECT_EQ(failures, 0);
}
