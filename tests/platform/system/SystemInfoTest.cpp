#include "platform/system/SystemInfo.h"

#include "qx-util/SyncedFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path) {
	STLString text;
	SystemInfo::ReadSmallFile(path.c_str(), 4096, text);
	return text;
}

void WriteFile(const std::string& path, const std::string& text) {
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
	close(fd);
}

// A scratch folder of this test, removed with everything in it.
class ScratchFolder {
public:
	ScratchFolder() {
		char pattern[] = "/tmp/kivo-system-XXXXXX";
		mPath = mkdtemp(pattern);
	}
	~ScratchFolder() { (void)system(("rm -rf '" + mPath + "'").c_str()); }
	const std::string& Path() const { return mPath; }

private:
	std::string mPath;
};

std::string DeviceId(const std::string& path, const std::string& former = std::string()) {
	STLString failure;
	STLString keptAt;
	const STLString id = SystemInfo::ReadOrMakeDeviceId(path, former, failure, keptAt);
	EXPECT_EQ(failure, "") << path;
	EXPECT_EQ(keptAt, "") << path;
	return id;
}

} // namespace

TEST(SystemInfo, LocaleCodesFollowTheFirstSetVariableAndStayShortLetters) {
	const struct {
		const char* lcAll;
		const char* lcMessages;
		const char* lang;
		const char* language;
		const char* country;
	} cases[] = {
		{nullptr, nullptr, "de_AT.UTF-8", "de", "AT"},
		{"fr_CA", "de_AT.UTF-8", "en_US", "fr", "CA"},
		{"", "pt_BR.utf8@euro", "en_US", "pt", "BR"},
		{nullptr, nullptr, "ast_ES", "ast", "ES"},
		{nullptr, nullptr, "en", "en", ""},
		{nullptr, nullptr, "C", "", ""},
		{nullptr, nullptr, "C.UTF-8", "", ""},
		{nullptr, nullptr, "POSIX", "", ""},
		{nullptr, nullptr, nullptr, "", ""},
		// outside values are bounded: only two or three letters pass
		{nullptr, nullptr, "es_419", "es", ""},
		{nullptr, nullptr, "english_USA", "", "USA"},
		{nullptr, nullptr, "e1_A/", "", ""},
		{nullptr, nullptr, "../../etc_passwd", "", ""},
	};
	for (const auto& c : cases) {
		const SystemInfo::LocaleCodes codes = SystemInfo::ParseLocaleCodes(c.lcAll, c.lcMessages, c.lang);
		EXPECT_EQ(codes.language, c.language) << (c.lang ? c.lang : "(none)");
		EXPECT_EQ(codes.country, c.country) << (c.lang ? c.lang : "(none)");
	}
}

TEST(SystemInfo, AppFolderNameNeverLeavesTheFolderItIsJoinedTo) {
	const struct {
		const char* appID;
		const char* gameFolder;
		const char* name;
	} cases[] = {
		{"org.kivo.spark", "/games/spark", "org.kivo.spark"},
		// without an ID: the folder's name and the hash of its path, kept from run to run
		{nullptr, "/games/spark", "spark-0de94dc3"},
		{nullptr, "/games/spark/", "spark-0de94dc3"},
		{nullptr, "/other/spark", "spark-9bf61dc6"},
		{"..", "/games/spark", "spark-0de94dc3"},
		{".", "/games/spark", "spark-0de94dc3"},
		{"../../.ssh", "/games/spark", "spark-0de94dc3"},
		{"a/b", "/games/my game", "my_game-01643812"},
		{"", "/games/Ünï", "__n__-0f639f6f"},
		{nullptr, "/", "game-2a0c975e"},
		{nullptr, "..", "game-a3d4a70d"},
		{nullptr, "", "game-811c9dc5"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(SystemInfo::AppFolderName(c.appID, c.gameFolder), c.name) << (c.appID ? c.appID : "(none)") << " "
																			<< c.gameFolder;
	}
}

TEST(SystemInfo, XdgFoldersMustBeAbsoluteElseTheyComeFromHome) {
	setenv("HOME", "/home/player", 1);
	setenv("XDG_DATA_HOME", "relative/data", 1);
	setenv("XDG_CACHE_HOME", "/var/cache/player", 1);
	EXPECT_EQ(SystemInfo::DataHome(), "/home/player/.local/share");
	EXPECT_EQ(SystemInfo::CacheHome(), "/var/cache/player");
	unsetenv("XDG_CACHE_HOME");
	EXPECT_EQ(SystemInfo::CacheHome(), "/home/player/.cache");
	unsetenv("HOME");
	unsetenv("XDG_DATA_HOME");
	EXPECT_EQ(SystemInfo::DataHome(), "");
}

TEST(SystemInfo, DeviceIdIsReadFromOneUuidWrittenOverNothingOrAnEmptyFileElseLeftAlone) {
	ScratchFolder scratch;
	const std::string path = scratch.Path() + "/kivo/device-id";
	// made with its folder on first use, on the disk before it takes its
	// name, then read back unchanged
	SyncedFiles::Take();
	const std::string first = DeviceId(path);
	ASSERT_TRUE(SystemInfo::IsUuid(first.c_str(), first.size()));
	const std::vector<SyncedFile> synced = SyncedFiles::Take();
	ASSERT_EQ(synced.size(), 1u);
	EXPECT_EQ(synced[0].path.rfind(scratch.Path() + "/kivo/.device-id-", 0), 0u) << synced[0].path;
	EXPECT_EQ(synced[0].size, 37);
	EXPECT_EQ(ReadFile(path), first + "\n");
	EXPECT_EQ(DeviceId(path), first);
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);

	const std::string kept = "0f8fad5b-d9cb-469f-a165-70867728950e";
	enum Outcome { READ, WRITTEN, LEFT };
	const struct {
		const char* contents;
		Outcome outcome;
	} cases[] = {
		{"0f8fad5b-d9cb-469f-a165-70867728950e", READ},
		{"0f8fad5b-d9cb-469f-a165-70867728950e\n", READ},
		{"0f8fad5b-d9cb-469f-a165-70867728950e\r\n", READ},
		// what a power loss leaves of a file being made holds nothing
		{"", WRITTEN},
		{"0f8fad5b-d9cb-469f-a165-70867728950e\r", LEFT},
		{"0f8fad5b-d9cb-469f-a165-70867728950e\n0f8fad5b-d9cb-469f-a165-70867728950e\n", LEFT},
		{"0f8fad5b-d9cb-469f-a165-70867728950", LEFT},
		{"0f8fad5bxd9cb-469f-a165-70867728950e", LEFT},
		{"0f8fad5b-d9cb-469f-a165-70867728950g", LEFT},
		{"\n", LEFT},
		{"player's own id, much longer than any identifier the host writes, and then some more text", LEFT},
	};
	for (const auto& c : cases) {
		WriteFile(path, c.contents);
		STLString failure;
		STLString keptAt;
		const std::string id = SystemInfo::ReadOrMakeDeviceId(path, "", failure, keptAt);
		EXPECT_TRUE(SystemInfo::IsUuid(id.c_str(), id.size())) << c.contents;
		EXPECT_EQ(keptAt, "") << c.contents;
		if (c.outcome == READ) {
			EXPECT_EQ(id, kept);
			EXPECT_EQ(failure, "");
		} else if (c.outcome == WRITTEN) {
			EXPECT_EQ(failure, "") << c.contents;
			EXPECT_EQ(ReadFile(path), id + "\n") << c.contents;
			EXPECT_EQ(DeviceId(path), id) << c.contents;
		} else {
			// the file may be the player's: this run's own identifier, and why
			EXPECT_NE(id, kept) << c.contents;
			EXPECT_EQ(failure, "it holds no identifier") << c.contents;
			EXPECT_EQ(ReadFile(path), c.contents) << c.contents;
		}
	}
	EXPECT_EQ(system(("test \"$(ls -A '" + scratch.Path() + "/kivo')\" = device-id").c_str()), 0) << "no stray file";
}

TEST(SystemInfo, DeviceIdThatCannotBeKeptSaysWhy) {
	ScratchFolder scratch;
	const std::string folder = scratch.Path() + "/folder-id";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	const std::string file = scratch.Path() + "/file";
	WriteFile(file, "");
	const struct {
		const char* name;
		std::string path;
		const char* failure;
	} cases[] = {
		// a folder where the file should be stays, with nothing written in it
		{"a folder in its place", folder, "Is a directory"},
		{"a file in its folder's place", file + "/kivo-host/device-id", "Not a directory"},
	};
	for (const auto& c : cases) {
		STLString failure;
		STLString keptAt;
		const std::string id = SystemInfo::ReadOrMakeDeviceId(c.path, "", failure, keptAt);
		EXPECT_TRUE(SystemInfo::IsUuid(id.c_str(), id.size())) << c.name;
		EXPECT_EQ(failure, c.failure) << c.name;
	}
	struct stat info;
	ASSERT_EQ(stat(folder.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(system(("test -z \"$(ls -A '" + folder + "')\"").c_str()), 0) << "no stray file in the folder";
}

TEST(SystemInfo, DeviceIdKeptBeforeElsewhereIsMovedOnce) {
	ScratchFolder scratch;
	const std::string path = scratch.Path() + "/kivo-host/device-id";
	const std::string former = scratch.Path() + "/kivo/device-id";
	ASSERT_EQ(mkdir((scratch.Path() + "/kivo").c_str(), 0700), 0);
	const std::string kept = "0f8fad5b-d9cb-469f-a165-70867728950e";
	WriteFile(former, kept + "\n");
	EXPECT_EQ(DeviceId(path, former), kept);
	EXPECT_EQ(ReadFile(path), kept + "\n");
	// the old place is free for a game's folder of that name
	EXPECT_NE(access(former.c_str(), F_OK), 0);
	ASSERT_EQ(mkdir(former.c_str(), 0700), 0);
	EXPECT_EQ(DeviceId(path, former), kept);

	// one that is no identifier stays where it is
	const std::string other = scratch.Path() + "/other/device-id";
	WriteFile(former + "-text", "not an identifier\n");
	EXPECT_NE(DeviceId(other, former + "-text"), kept);
	EXPECT_EQ(ReadFile(former + "-text"), "not an identifier\n");

	// a data home that cannot take it: the former one stays in use, and says where
	WriteFile(scratch.Path() + "/blocked", "");
	ASSERT_EQ(rmdir(former.c_str()), 0);
	WriteFile(former, kept + "\n");
	STLString failure;
	STLString keptAt;
	EXPECT_EQ(SystemInfo::ReadOrMakeDeviceId(scratch.Path() + "/blocked/kivo-host/device-id", former, failure, keptAt),
		kept);
	EXPECT_EQ(failure, "Not a directory");
	EXPECT_EQ(keptAt, former);
	EXPECT_EQ(ReadFile(former), kept + "\n");
}

// A link in the identifier's place could lead anywhere, outside the data
// folder: whatever it points to (nothing yet, notes, another identifier, a
// device, a pipe, a folder) is neither read nor written, and no folder is
// made on its way. The run has its own identifier, and says why.
TEST(SystemInfo, DeviceIdIsNeverReadOrWrittenThroughALink) {
	ScratchFolder scratch;
	const std::string path = scratch.Path() + "/kivo-host/device-id";
	ASSERT_EQ(mkdir((scratch.Path() + "/kivo-host").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((scratch.Path() + "/synced").c_str(), 0700), 0);
	const std::string kept = "0f8fad5b-d9cb-469f-a165-70867728950e";
	const std::string identifier = scratch.Path() + "/synced/id";
	WriteFile(identifier, kept + "\n");
	const std::string notes = scratch.Path() + "/notes.txt";
	WriteFile(notes, "my notes\n");
	const std::string pipe = scratch.Path() + "/pipe";
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	const struct {
		const char* name;
		std::string target;
	} cases[] = {
		{"nothing, in folders not there", scratch.Path() + "/outside/deeper/id"},
		{"nothing, in a folder", scratch.Path() + "/synced/absent"},
		{"an identifier", identifier},
		{"a notes file", notes},
		{"a device", "/dev/null"},
		{"a pipe", pipe},
		{"a folder", scratch.Path() + "/synced"},
	};
	for (const auto& c : cases) {
		struct stat before = {};
		const bool existed = stat(c.target.c_str(), &before) == 0;
		unlink(path.c_str());
		ASSERT_EQ(symlink(c.target.c_str(), path.c_str()), 0) << c.name;
		STLString failure;
		STLString keptAt;
		const std::string id = SystemInfo::ReadOrMakeDeviceId(path, "", failure, keptAt);
		EXPECT_TRUE(SystemInfo::IsUuid(id.c_str(), id.size())) << c.name;
		EXPECT_NE(id, kept) << c.name;
		EXPECT_EQ(failure, "it is a symbolic link") << c.name;
		EXPECT_EQ(keptAt, "") << c.name;
		struct stat after = {};
		EXPECT_EQ(stat(c.target.c_str(), &after) == 0, existed) << c.name << ": nothing made there";
		EXPECT_EQ(after.st_ino, before.st_ino) << c.name << ": the same file stays";
		EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
		char target[4096];
		const ssize_t length = readlink(path.c_str(), target, sizeof(target));
		EXPECT_EQ(std::string(target, length > 0 ? static_cast<size_t>(length) : 0), c.target) << c.name;
	}
	EXPECT_NE(access((scratch.Path() + "/outside").c_str(), F_OK), 0) << "no folder made on the link's way";
	EXPECT_EQ(ReadFile(notes), "my notes\n");
	EXPECT_EQ(ReadFile(identifier), kept + "\n");

	// one kept where it was before stays there, in use
	const std::string former = scratch.Path() + "/former-id";
	WriteFile(former, kept + "\n");
	STLString failure;
	STLString keptAt;
	EXPECT_EQ(SystemInfo::ReadOrMakeDeviceId(path, former, failure, keptAt), kept);
	EXPECT_EQ(failure, "it is a symbolic link");
	EXPECT_EQ(keptAt, former);
	EXPECT_EQ(ReadFile(former), kept + "\n");
}

// Runs that start together on a machine without an identifier, or with
// the empty file a power loss left, all take the one that was stored
// first, and it is the one the file holds.
TEST(SystemInfo, SimultaneousFirstRunsAgreeOnTheStoredDeviceId) {
	ScratchFolder scratch;
	const std::string path = scratch.Path() + "/kivo-host/device-id";
	const size_t kRuns = 8;
	for (int round = 0; round < 20; ++round) {
		unlink(path.c_str());
		if (round % 2) WriteFile(path, "");
		std::atomic<bool> go(false);
		std::vector<std::string> ids(kRuns);
		std::vector<std::thread> runs;
		for (size_t i = 0; i < kRuns; ++i) {
			runs.emplace_back([&, i] {
				while (!go) std::this_thread::yield();
				ids[i] = DeviceId(path);
			});
		}
		go = true;
		for (std::thread& run : runs) run.join();
		const std::string stored = ReadFile(path);
		for (const std::string& id : ids) ASSERT_EQ(id + "\n", stored) << "round " << round;
	}
	EXPECT_EQ(system(("test \"$(ls -A '" + scratch.Path() + "/kivo-host')\" = device-id").c_str()), 0)
		<< "no temporary file is left";
}

TEST(SystemInfo, SmallFilesAreReadWithinTheirLimitOnly) {
	ScratchFolder scratch;
	const std::string path = scratch.Path() + "/small";
	WriteFile(path, "12345");
	STLString text;
	EXPECT_TRUE(SystemInfo::ReadSmallFile(path.c_str(), 5, text));
	EXPECT_EQ(text, "12345");
	EXPECT_FALSE(SystemInfo::ReadSmallFile(path.c_str(), 4, text));
	EXPECT_EQ(text, "");
	EXPECT_FALSE(SystemInfo::ReadSmallFile(scratch.Path().c_str(), 100, text));
	const std::string fifo = scratch.Path() + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	EXPECT_FALSE(SystemInfo::ReadSmallFile(fifo.c_str(), 100, text));
}
