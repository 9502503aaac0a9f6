/*
 * Exercises the qx_ file, memory and mutex functions, largely by asking the same of a host file
 * and of an archive entry. The file tests write into the scratch directory mDir, build archives
 * with ZipBuilder and mount them in the shared QXVfsFileSystem before opening paths below the
 * mount point. The allocator tests run on the default allocator and again with a ScopedPool
 * installed. The pool slot, the mounts and the standard stream handles are process-wide state, so
 * a test that changes the slot or shuts the layer down restores it before it ends.
 */
#include "qx-base/QXTlsfPool.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"
#include "qx-vfs/qx_functions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using QxFunctions = VfsTest;

// Runs the same check on a host file and on an archive entry holding text.
void OnHostFileAndEntry(const TempDir& dir, const std::string& text, const std::function<void(QXVfsHandle*)>& check) {
	// Each call gets its own file names and mount point, /scan1, /scan2 and so on, so several
	// calls in one test do not meet each other's mounts.
	static int serial = 0;
	const std::string name = "scan" + std::to_string(++serial);
	const std::string hostPath = dir.Write(name + ".txt", text);
	const std::string archive = dir.Write(name + ".zip", ZipBuilder().Add("t.txt", text).Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount(("/" + name).c_str(), archive.c_str()), 0);
	for (const std::string& path : {hostPath, "/" + name + "/t.txt"}) {
		SCOPED_TRACE(path);
		// Opened anew for each path, so the check starts at offset 0 both times. The check runs
		// twice and must not carry state from one run to the next.
		QXVfsHandle* file = qx_fopen(path.c_str(), "r");
		ASSERT_TRUE(file);
		check(file);
		qx_fclose(file);
	}
}

} // namespace

TEST_F(QxFunctions, StatTellsHostFilesAndArchiveEntriesAlike) {
	const std::string hostFile = mDir.Write("host/file.txt", "12345");
	qx_stat_info info{};
	ASSERT_EQ(qx_stat(hostFile.c_str(), &info), 0);
	EXPECT_EQ(info.exists, 1);
	EXPECT_EQ(info.is_dir, 0);
	EXPECT_EQ(info.size, 5u);
	// The host's own stat supplies the expected time.
	struct stat host;
	ASSERT_EQ(stat(hostFile.c_str(), &host), 0);
	EXPECT_EQ(info.time_modified, host.st_mtime);

	for (const std::string& dir : {mDir.Path() + "host", mDir.Path() + "host/"}) {
		ASSERT_EQ(qx_stat(dir.c_str(), &info), 0) << dir;
		EXPECT_EQ(info.exists, 1);
		EXPECT_EQ(info.is_dir, 1);
	}
	ASSERT_EQ(qx_stat("/", &info), 0) << "the host root exists";
	EXPECT_EQ(info.is_dir, 1);
	// A missing host path returns -1, while a missing path inside a mount, further down, returns
	// 0. In both cases exists is 0, so callers have to look at that field.
	EXPECT_EQ(qx_stat((mDir.Path() + "missing").c_str(), &info), -1);
	EXPECT_EQ(info.exists, 0);

	const std::string archive = mDir.Write("pack.zip", ZipBuilder()
		.Add("data/Sub/file.txt", PatternText(1234), ZipBuilder::kDeflated)
		.Add("top.txt", "t")
		.Build());
	ASSERT_EQ(QXVfsFileSystem::Get().Mount("/pack", archive.c_str()), 0);
	struct stat archiveStat;
	ASSERT_EQ(stat(archive.c_str(), &archiveStat), 0);

	// The entry was added as data/Sub/file.txt; the lookup ignores case in directories and file
	// name alike.
	ASSERT_EQ(qx_stat("/pack/DATA/sub/FILE.TXT", &info), 0);
	EXPECT_EQ(info.exists, 1);
	EXPECT_EQ(info.is_dir, 0);
	EXPECT_EQ(info.size, 1234u) << "the uncompressed size";
	// Entries report the times of the archive file on disk, not the 1980 date that ZipBuilder
	// writes in their headers.
	EXPECT_EQ(info.time_modified, archiveStat.st_mtime);
	EXPECT_EQ(info.time_changed, archiveStat.st_ctime);

	// The archive has no entries for directories: data and data/Sub exist merely as prefixes of a
	// file's name, and still have to be found, with or without the trailing slash.
	for (const char* dir : {"/pack/data/sub", "/pack/data/Sub/", "/pack", "/pack/"}) {
		// Cleared so that values left from the previous path cannot satisfy the checks.
		info = qx_stat_info{};
		ASSERT_EQ(qx_stat(dir, &info), 0) << dir;
		EXPECT_EQ(info.exists, 1) << dir;
		EXPECT_EQ(info.is_dir, 1) << dir;
		EXPECT_EQ(info.size, 0u) << dir;
		EXPECT_EQ(info.time_modified, archiveStat.st_mtime) << dir;
	}
	for (const char* missing : {"/pack/data/none.txt", "/pack/nodir/x", "/pack/top.txt/"}) {
		// A value qx_stat would not produce, so the 0 below proves that the field was written. The
		// last path shows that a file's name with a trailing slash does not match the file.
		info.exists = 7;
		EXPECT_EQ(qx_stat(missing, &info), 0) << missing;
		EXPECT_EQ(info.exists, 0) << missing;
	}

	// The relative path below is then resolved against a directory inside the archive.
	ASSERT_EQ(qx_chdir("/pack/data"), 0);
	ASSERT_EQ(qx_stat("sub/file.txt", &info), 0);
	EXPECT_EQ(info.size, 1234u);
}

TEST_F(QxFunctions, StatKeepsTheLow32BitsOfAHostSizeAndTheWholeSizeBeside) {
	const std::string path = mDir.Path() + "sparse";
	const int descriptor = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
	ASSERT_GE(descriptor, 0);
	// Extends the file without writing data. The size is 4294967303, whose low 32 bits are 7.
	ASSERT_EQ(ftruncate(descriptor, (off_t{1} << 32) + 7), 0);
	close(descriptor);
	qx_stat_info info{};
	ASSERT_EQ(qx_stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.size, 7u);
	EXPECT_EQ(info.full_size, (uint64_t{1} << 32) + 7);
}

TEST_F(QxFunctions, ScanReadsFieldsFromHostFilesAndEntriesAlike) {
	OnHostFileAndEntry(mDir, "2.5\n", [](QXVfsHandle* f) {
		double value = 0;
		EXPECT_EQ(qx_fscanf(f, "%lf", &value), 1);
		EXPECT_EQ(value, 2.5);
		// The number ends at the newline, which stays unread for the next call.
		EXPECT_EQ(qx_fgetc(f), '\n');
	});
	OnHostFileAndEntry(mDir, " 2.5", [](QXVfsHandle* f) {
		double value = 0;
		EXPECT_EQ(qx_fscanf(f, "%lf", &value), 0) << "no white space is skipped";
	});
	// The space in the format is what consumes the space between the numbers; %d alone would stop
	// there.
	OnHostFileAndEntry(mDir, "12 34", [](QXVfsHandle* f) {
		int a = 0, b = 0;
		EXPECT_EQ(qx_fscanf(f, "%d %d", &a, &b), 2);
		EXPECT_EQ(a, 12);
		EXPECT_EQ(b, 34);
	});
	OnHostFileAndEntry(mDir, "42", [](QXVfsHandle* f) {
		int value = 0;
		EXPECT_EQ(qx_fscanf(f, "%d", &value), 1);
		EXPECT_EQ(value, 42);
		EXPECT_EQ(qx_fgetc(f), EOF);
		EXPECT_TRUE(qx_feof(f));
		EXPECT_EQ(qx_fscanf(f, "%d", &value), 0) << "at the end: 0, never -1";
	});
	// %i is not converted: the result is 0 and the position has not moved.
	OnHostFileAndEntry(mDir, "42", [](QXVfsHandle* f) {
		int value = 0;
		EXPECT_EQ(qx_fscanf(f, "%i", &value), 0);
		EXPECT_EQ(qx_ftell(f), 0);
	});
	OnHostFileAndEntry(mDir, "1.5e+7 x", [](QXVfsHandle* f) {
		double value = 0;
		EXPECT_EQ(qx_fscanf(f, "%lf", &value), 1);
		EXPECT_EQ(value, 1.5e7);
		EXPECT_EQ(qx_fgetc(f), ' ');
	});
	OnHostFileAndEntry(mDir, "3.x", [](QXVfsHandle* f) {
		float value = 0;
		EXPECT_EQ(qx_fscanf(f, "%f", &value), 1);
		EXPECT_EQ(value, 3.0f);
		// Telling that no digit follows the point takes reading one character further, so the scan
		// has to step back over more than one character.
		EXPECT_EQ(qx_fgetc(f), '.') << "a '.' without digits is given back";
	});
	OnHostFileAndEntry(mDir, ".5;", [](QXVfsHandle* f) {
		// the host's fscanf reads a number that starts with its point, and so does Lua's *n
		double value = 0;
		EXPECT_EQ(qx_fscanf(f, "%lf", &value), 1);
		EXPECT_EQ(value, 0.5);
		EXPECT_EQ(qx_fgetc(f), ';');
	});
	OnHostFileAndEntry(mDir, "7e+q", [](QXVfsHandle* f) {
		double value = 0;
		EXPECT_EQ(qx_fscanf(f, "%lf", &value), 1);
		EXPECT_EQ(value, 7.0);
		// Here the scan must return to the 'e', although the sign after it looked like part of an
		// exponent.
		EXPECT_EQ(qx_fgetc(f), 'e') << "an exponent without digits is given back";
	});
	// %x takes digits with or without the 0x prefix, in either case: 0x1A is 26 and ff is 255.
	OnHostFileAndEntry(mDir, "0x1A;ff", [](QXVfsHandle* f) {
		unsigned a = 0, b = 0;
		EXPECT_EQ(qx_fscanf(f, "%x;%x", &a, &b), 2);
		EXPECT_EQ(a, 0x1Au);
		EXPECT_EQ(b, 0xFFu);
	});
	OnHostFileAndEntry(mDir, "abcdef ghi", [](QXVfsHandle* f) {
		char first[8] = {};
		char second[8] = {};
		// The host's fscanf would leave "def" for the second %s. Here the first field runs to the
		// space, "def" is dropped and the second conversion gets "ghi".
		EXPECT_EQ(qx_fscanf(f, "%3s%s", first, second), 2);
		EXPECT_STREQ(first, "abc") << "the width limits what is stored, not what is read";
		EXPECT_STREQ(second, "ghi");
	});
	OnHostFileAndEntry(mDir, "x-5,y", [](QXVfsHandle* f) {
		char c = 0;
		long n = 0;
		// %*c reads the 'y' without storing or counting it, which is why the result is 2 and the
		// next read meets the end.
		EXPECT_EQ(qx_fscanf(f, "%c%ld,%*c", &c, &n), 2);
		EXPECT_EQ(c, 'x');
		EXPECT_EQ(n, -5);
		EXPECT_EQ(qx_fgetc(f), EOF);
	});
	OnHostFileAndEntry(mDir, "12-3 9", [](QXVfsHandle* f) {
		// the field holds 12-3; only the first conversion may reach a pointer
		int a = 0, b = 0;
		EXPECT_EQ(qx_fscanf(f, "%d%d", &a, &b), 1);
		EXPECT_EQ(a, 12);
		EXPECT_EQ(b, 0);
	});
	OnHostFileAndEntry(mDir, "5 %", [](QXVfsHandle* f) {
		int value = 0;
		// %% matches a literal percent sign and adds nothing to the count.
		EXPECT_EQ(qx_fscanf(f, "%d %%", &value), 1);
	});
}

// An offset past 4 GiB is never taken modulo 2^32: a host file is sought
// past its end, and neither kind of file lands on byte 5.
TEST_F(QxFunctions, SeekoNeverWrapsTheOffset) {
	MountArchive("/m", ZipBuilder().Add("ten", "0123456789").Build());
	// Cut to 32 bits this would be 5, a valid position in the ten bytes, so a wrapped seek would
	// look like a success.
	const int64_t far = (int64_t{1} << 32) + 5;
	for (const std::string& path : {mDir.Write("ten", "0123456789"), std::string("/m/ten")}) {
		QXVfsHandle* file = qx_fopen(path.c_str(), "r");
		ASSERT_TRUE(file);
		const int sought = qx_fseeko(file, far, SEEK_SET);
		// The host file must accept the seek. The entry may refuse or accept it; the checks below
		// hold for both outcomes.
		if (path != "/m/ten") {
			EXPECT_EQ(sought, 0) << path;
		}
		EXPECT_NE(qx_ftello(file), 5) << path;
		if (sought == 0) {
			EXPECT_EQ(qx_fgetc(file), EOF) << path;
		}
		qx_fclose(file);
	}
}

TEST_F(QxFunctions, NullHandlesGiveTheHostFailureValues) {
	char buffer[8];
	EXPECT_EQ(qx_freopen("x", "r", nullptr), nullptr);
	EXPECT_EQ(qx_fclose(nullptr), 0);
	EXPECT_EQ(qx_fgetc(nullptr), EOF);
	EXPECT_EQ(qx_getc(nullptr), EOF);
	EXPECT_EQ(qx_fgets(buffer, sizeof buffer, nullptr), nullptr);
	EXPECT_EQ(qx_ungetc('a', nullptr), EOF);
	EXPECT_EQ(qx_fread(buffer, 1, 1, nullptr), 0u);
	int value;
	EXPECT_EQ(qx_fscanf(nullptr, "%d", &value), 0);
	EXPECT_EQ(qx_fwrite(buffer, 1, 1, nullptr), 0u);
	EXPECT_EQ(qx_fputc('a', nullptr), EOF);
	EXPECT_EQ(qx_fputs("a", nullptr), EOF);
	EXPECT_EQ(qx_fprintf(nullptr, "%d", 1), -1);
	EXPECT_EQ(qx_fseek(nullptr, 0, SEEK_SET), -1);
	EXPECT_EQ(qx_fseeko(nullptr, 0, SEEK_SET), -1);
	EXPECT_EQ(qx_ftell(nullptr), -1);
	EXPECT_EQ(qx_ftello(nullptr), -1);
	EXPECT_EQ(qx_feof(nullptr), 0);
	EXPECT_EQ(qx_ferror(nullptr), 0);
	qx_clearerr(nullptr);
	EXPECT_EQ(qx_fflush(nullptr), 0);
	EXPECT_EQ(qx_fileno(nullptr), -1);
	EXPECT_EQ(qx_setvbuf(nullptr, nullptr, _IONBF, 0), 0);
	// The path exists, so the failure comes from the null result pointer alone.
	EXPECT_EQ(qx_stat("/", nullptr), -1);

	// null paths fail as the host's calls do, instead of meaning the root
	qx_stat_info info{};
	EXPECT_EQ(qx_stat(nullptr, &info), -1);
	EXPECT_EQ(qx_fopen(nullptr, "r"), nullptr);
	EXPECT_EQ(qx_fopen("/", nullptr), nullptr);
	EXPECT_EQ(qx_chdir(nullptr), -1);
	EXPECT_EQ(qx_remove(nullptr), -1);
	EXPECT_EQ(qx_rmdir(nullptr), -1);
	EXPECT_EQ(qx_rename(nullptr, "x"), -1);
}

TEST_F(QxFunctions, TemporaryNamesBelongToFilesAlreadyCreated) {
	char first[L_tmpnam];
	ASSERT_EQ(qx_tmpnam(first), first);
	const char* internal = qx_tmpnam(nullptr);
	ASSERT_TRUE(internal);
	// Copied at once, so the name no longer depends on the function's internal buffer.
	const std::string second = internal;
	EXPECT_NE(second, first);
	for (const std::string& name : {std::string(first), second}) {
		struct stat info;
		ASSERT_EQ(stat(name.c_str(), &info), 0) << name;
		EXPECT_TRUE(S_ISREG(info.st_mode));
		// The mask drops the file type bits and leaves the permissions.
		EXPECT_EQ(info.st_mode & 0777, 0600u) << "private to the process's user";
		EXPECT_EQ(info.st_size, 0);
		// opening for writing after the fact is what callers do with the name
		QXVfsHandle* file = qx_fopen(name.c_str(), "w");
		ASSERT_TRUE(file);
		qx_fclose(file);
		EXPECT_EQ(qx_remove(name.c_str()), 0);
	}

	QXVfsHandle* temp = qx_tmpfile();
	ASSERT_TRUE(temp);
	// Success is reported as 1, not as the number of characters written.
	EXPECT_EQ(qx_fputs("scratch", temp), 1);
	// C requires a reposition or flush between writing and reading the same stream; here it also
	// goes back to the start.
	ASSERT_EQ(qx_fseek(temp, 0, SEEK_SET), 0);
	char line[16];
	EXPECT_STREQ(qx_fgets(line, sizeof line, temp), "scratch");
	qx_fclose(temp);
}

TEST_F(QxFunctions, StandardStreamsAreWrappedUntilShutdown) {
	ASSERT_TRUE(qx_stdin);
	ASSERT_TRUE(qx_stdout);
	ASSERT_TRUE(qx_stderr);
	EXPECT_EQ(qx_fileno(qx_stdin), 0);
	EXPECT_EQ(qx_fileno(qx_stdout), 1);
	EXPECT_EQ(qx_fileno(qx_stderr), 2);
	EXPECT_GE(qx_fprintf(qx_stdout, "%s", ""), 0);

	// a second start-up neither replaces (and leaks) nor closes the handles
	QXVfsHandle* const handles[] = { qx_stdin, qx_stdout, qx_stderr };
	qx_startup();
	EXPECT_EQ(qx_stdin, handles[0]);
	EXPECT_EQ(qx_stdout, handles[1]);
	EXPECT_EQ(qx_stderr, handles[2]);
	EXPECT_EQ(qx_fileno(qx_stdout), 1);

	// An archive without entries is just its end record, and is enough to have a mount that
	// shutdown must remove.
	MountArchive("/m", ZipBuilder().Build());
	qx_shutdown();
	EXPECT_EQ(qx_stdin, nullptr);
	EXPECT_EQ(qx_stdout, nullptr);
	EXPECT_EQ(qx_stderr, nullptr);
	EXPECT_FALSE(QXVfsFileSystem::Get().FindMountForPath("/m/"));
	// F_GETFD fails on a closed descriptor, so this shows that shutdown released the wrapper and
	// not descriptor 1 beneath it.
	EXPECT_NE(fcntl(1, F_GETFD), -1) << "the host's stdout stays open";
	EXPECT_GE(fprintf(stdout, "%s", ""), 0);
	// Brings the stream handles back for whatever runs later in this process.
	qx_startup();
}

TEST(QxMemory, AllocatorFunctionsKeepTheHostContracts) {
	qx_free(nullptr);
	// The result may be null or a unique pointer, so it is not checked, just handed to qx_free.
	void* empty = qx_malloc(0);
	qx_free(empty);

	unsigned char* zeroed = static_cast<unsigned char*>(qx_calloc(64, 4));
	ASSERT_TRUE(zeroed);
	for (int i = 0; i < 256; ++i) ASSERT_EQ(zeroed[i], 0);
	// 64 * 4 = 256 bytes get a pattern, which must survive the growth to 100000.
	memset(zeroed, 0xAB, 256);
	unsigned char* grown = static_cast<unsigned char*>(qx_realloc(zeroed, 100000));
	ASSERT_TRUE(grown);
	for (int i = 0; i < 256; ++i) ASSERT_EQ(grown[i], 0xAB);
	qx_free(grown);

	// Reallocating null acts as a plain allocation.
	void* fresh = qx_realloc(nullptr, 16);
	ASSERT_TRUE(fresh);
	qx_free(fresh);
}

// Installs a pool over a local arena for one scope.
class ScopedPool {
public:
	// Elements of max_align_t keep the arena aligned for any ordinary object. The count is 65,536
	// elements, not bytes, hence the sizeof in each size calculation.
	ScopedPool() : mArena(1 << 16) {
		mPool = tlsf_pool_create(mArena.data(), mArena.size() * sizeof(std::max_align_t));
		// The slot receives the address of the member, so the object must stay where it is while
		// installed. Blocks from the pool have to be freed before the scope ends, as the arena
		// goes with it.
		tlsf_pool_set_slot(&mPool);
	}
	// Runs before the members are destroyed, so the slot is empty by the time the arena is
	// released.
	~ScopedPool() { tlsf_pool_set_slot(nullptr); }
	bool Holds(const void* pointer) const {
		const auto* bytes = static_cast<const unsigned char*>(pointer);
		const auto* start = reinterpret_cast<const unsigned char*>(mArena.data());
		return bytes >= start && bytes < start + mArena.size() * sizeof(std::max_align_t);
	}

private:
	std::vector<std::max_align_t> mArena;
	tlsf_pool_t mPool;
};

TEST(QxMemory, AnInstalledPoolServesEveryAllocatorCall) {
	ScopedPool pool;
	unsigned char* block = static_cast<unsigned char*>(qx_calloc(10, 10));
	ASSERT_TRUE(block);
	EXPECT_TRUE(pool.Holds(block));
	for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0);
	memset(block, 0x5A, 100);
	block = static_cast<unsigned char*>(qx_realloc(block, 5000));
	ASSERT_TRUE(block);
	// The grown block must still come from the arena, and byte 99, the last of the original 100,
	// must have been carried over.
	EXPECT_TRUE(pool.Holds(block));
	EXPECT_EQ(block[99], 0x5A);
	qx_free(block);
	// The product does not fit in size_t, so the multiplication has to be checked before memory is
	// requested.
	EXPECT_EQ(qx_calloc(SIZE_MAX / 2, 4), nullptr) << "an overflowing count is refused";

	void* plain = qx_malloc(64);
	EXPECT_TRUE(pool.Holds(plain));
	qx_free(plain);
}

TEST_F(QxFunctions, ArchiveEntriesReadWithAPoolInstalled) {
	const std::string text = PatternText(20000);
	MountArchive("/m", ZipBuilder().Add("big.txt", text, ZipBuilder::kDeflated).Build());
	// Installed after mounting, so the open, the inflating read and the close run with the pool in
	// place. The file is closed before the pool leaves scope.
	ScopedPool pool;
	QXVfsHandle* file = qx_fopen("/m/big.txt", "r");
	ASSERT_TRUE(file);
	std::string read(text.size(), 0);
	EXPECT_EQ(qx_fread(&read[0], 1, read.size(), file), text.size());
	EXPECT_EQ(read, text);
	qx_fclose(file);
}

TEST(QxMutex, SerializesThreads) {
	qx_mutex* mutex = qx_mutex_new();
	ASSERT_TRUE(mutex);
	// A plain long, neither atomic nor volatile: the mutex alone keeps increments from being lost,
	// and two threads of 20000 rounds must give exactly 40000.
	long counter = 0;
	auto work = [&] {
		for (int i = 0; i < 20000; ++i) {
			ASSERT_EQ(qx_mutex_lock(mutex), 0);
			++counter;
			ASSERT_EQ(qx_mutex_unlock(mutex), 0);
		}
	};
	std::thread a(work);
	std::thread b(work);
	// Both threads must finish before the counter is read and the mutex freed.
	a.join();
	b.join();
	EXPECT_EQ(counter, 40000);
	qx_mutex_free(mutex);
}
