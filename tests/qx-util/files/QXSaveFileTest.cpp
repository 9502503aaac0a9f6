#include "qx-util/FileFixtures.h"
#include "qx-util/SyncedFiles.h"

#include "qx-util/files/QXFileTools.h"
#include "qx-util/streams/QXStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class SaveFile : public FileTest {};

namespace {

mode_t ModeOf(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool IsHostLink(const std::string& path) {
	struct stat info;
	return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool Save(const std::string& name, const std::string& bytes) {
	return QXFileTools::SaveFile(name.c_str(), [&](QXStream& out) {
		return out.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
	});
}

} // namespace

// A save replaces the file it names as that file stood: its mode kept (a
// secret stays unreadable to others), a symbolic link left a link with what
// it names replaced, and a name at the host's limit still saved (the
// temporary name beside it once ran past the limit).
TEST_F(SaveFile, SaveKeepsTheModeWritesThroughLinksAndTakesNamesAtTheLimit) {
	const std::string longName = std::string(251, 'n') + ".bin";
	const struct {
		const char* what;
		std::function<void()> setUp;
		std::string saved;     // the name saved under
		std::string written;   // the file that must hold the bytes
		std::string link;      // a link that must stay one, if any
		mode_t mode;           // the mode the written file must have, if any
	} cases[] = {
		{ "a 0600 file", [this] { MakeFile("secret", "old"); chmod(Host("secret").c_str(), 0600); },
			"secret", "secret", "", 0600 },
		{ "a 0751 file", [this] { MakeFile("tool", "old"); chmod(Host("tool").c_str(), 0751); },
			"tool", "tool", "", 0751 },
		{ "a link", [this] {
				MakeFile("target.txt", "old");
				chmod(Host("target.txt").c_str(), 0640);
				symlink("target.txt", Host("link").c_str());
			}, "link", "target.txt", "link", 0640 },
		{ "a chain of links across folders", [this] {
				MakeFolder("sub");
				MakeFile("sub/real.txt", "old");
				symlink("real.txt", Host("sub/second").c_str());
				symlink("sub/second", Host("first").c_str());
			}, "first", "sub/real.txt", "first", 0 },
		{ "a link to a file not there yet", [this] { symlink("absent.txt", Host("dangling").c_str()); },
			"dangling", "absent.txt", "dangling", 0 },
		{ "a name of 255 bytes", [&] { MakeFile(longName, "old"); }, longName, longName, "", 0 },
	};
	for (const auto& c : cases) {
		c.setUp();
		EXPECT_TRUE(Save(c.saved, "new bytes")) << c.what;
		EXPECT_EQ(ReadFile(c.written), "new bytes") << c.what;
		if (!c.link.empty()) {
			EXPECT_TRUE(IsHostLink(Host(c.link))) << c.what;
		}
		if (c.mode) {
			EXPECT_EQ(ModeOf(Host(c.written)), c.mode) << c.what;
		}
	}
	// nothing of the saves is left beside the files
	for (const auto& entry : std::filesystem::directory_iterator(mRoot)) {
		EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
	}
}

// The bytes are handed to the disk before the rename gives them the file's
// name: a power loss must not leave the name on bytes the disk never got.
TEST_F(SaveFile, ASaveReachesTheDiskBeforeItTakesTheName) {
	MakeFile("save.bin", "old");
	SyncedFiles::Take();
	EXPECT_TRUE(Save("save.bin", "whole bytes"));
	const std::vector<SyncedFile> synced = SyncedFiles::Take();
	ASSERT_EQ(synced.size(), 1u);
	const std::string& path = synced[0].path;
	EXPECT_EQ(path.rfind(mRoot + "/save.bin.", 0), 0u) << path;
	EXPECT_EQ(path.substr(path.size() - strlen(".saving")), ".saving") << path << ": still the temporary";
	EXPECT_EQ(synced[0].size, 11) << "its bytes were out of the buffer first";
	EXPECT_EQ(ReadFile("save.bin"), "whole bytes");
}

// A small file sits in the stream's buffer until it closes, so a disk that
// takes no byte is met only then: the save fails and the old file stays.
TEST_F(SaveFile, ASaveWhoseBufferCannotBeWrittenOutFailsAndKeepsTheFile) {
	MakeFile("save.bin", "old");
	EXPECT_EXIT({
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit noBytes;
		noBytes.rlim_cur = noBytes.rlim_max = 0;
		setrlimit(RLIMIT_FSIZE, &noBytes);
		const bool saved = Save("save.bin", "new bytes");
		const int error = errno;
		exit(!saved && error == EFBIG && ReadFile("save.bin") == "old" ? 0 : 1);
	}, testing::ExitedWithCode(0), "");
}

TEST_F(SaveFile, AFailedSaveThroughALinkLeavesLinkAndFileWhole) {
	MakeFile("target.txt", "earlier");
	symlink("target.txt", Host("link").c_str());
	EXPECT_FALSE(QXFileTools::SaveFile("link", [](QXStream& out) {
		out.WriteBytes("part", 4);
		return false;
	}));
	EXPECT_TRUE(IsHostLink(Host("link")));
	EXPECT_EQ(ReadFile("target.txt"), "earlier");
	size_t entries = 0;
	for (auto entry = std::filesystem::directory_iterator(mRoot); entry != std::filesystem::directory_iterator(); ++entry) {
		++entries;
	}
	EXPECT_EQ(entries, 2u);
}

namespace {

// A process id that no process holds: a child's, once it is reaped.
pid_t GoneProcess() {
	const pid_t child = fork();
	if (child == 0) _exit(0);
	int status = 0;
	waitpid(child, &status, 0);
	return child;
}

std::string Temporary(const std::string& name, pid_t owner, unsigned count) {
	return name + "." + std::to_string(owner) + "-" + std::to_string(count) + ".saving";
}

// Holds the write lock a save holds on its temporary while it writes, on an
// open file of its own, as a run in another process (namespace) would.
class WriterLock {
public:
	explicit WriterLock(const std::string& path) : mDescriptor(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
		struct flock lock = {};
		lock.l_type = F_WRLCK;
		lock.l_whence = SEEK_SET;
		EXPECT_EQ(fcntl(mDescriptor, F_OFD_SETLK, &lock), 0) << path;
	}
	~WriterLock() { close(mDescriptor); }

private:
	int mDescriptor;
};

// Whether anyone holds a write lock on the file.
bool IsWriteLocked(const std::string& path) {
	const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	struct flock lock = {};
	lock.l_type = F_WRLCK;
	lock.l_whence = SEEK_SET;
	const bool asked = fcntl(descriptor, F_OFD_GETLK, &lock) == 0;
	close(descriptor);
	return asked && lock.l_type != F_UNLCK;
}

} // namespace

// A save killed while it wrote leaves its temporary; the next save of that
// file removes the ones no save holds locked, and nothing else. The process
// id in the name proves nothing: a run in another process namespace, or on
// another machine sharing the folder, has ids that mean nothing here.
TEST_F(SaveFile, SaveRemovesTheTemporariesNoSaveHoldsBesideItsFile) {
	const pid_t gone = GoneProcess();
	const pid_t live = getppid();
	// names at the limit keep what of the name fits beside the suffix
	const std::string longName = std::string(251, 'n') + ".bin";
	const std::string cutSuffix = "." + std::to_string(gone) + "-7.saving";
	const std::string longTemporary = longName.substr(0, 255 - cutSuffix.size()) + cutSuffix;
	MakeFolder("sub");
	const struct {
		const char* what;
		std::string saved;
		std::string leftover;
		bool locked;
		bool removed;
	} cases[] = {
		{ "a gone process's temporary", "save.bin", Temporary("save.bin", gone, 3), false, true },
		{ "one in a subfolder", "sub/save.bin", "sub/" + Temporary("save.bin", gone, 1), false, true },
		{ "one of a cut name", longName, longTemporary, false, true },
		{ "one a live save holds, its id gone here", "save.bin", Temporary("save.bin", gone, 4), true, false },
		{ "a live process's, not held", "save.bin", Temporary("save.bin", live, 1), false, true },
		{ "a live process's, held", "save.bin", Temporary("save.bin", live, 2), true, false },
		{ "this process's own, held", "save.bin", Temporary("save.bin", getpid(), 999), true, false },
		{ "another file's temporary", "save.bin", Temporary("other.bin", gone, 1), false, false },
		{ "one of a longer name", "save.bin", Temporary("save.bin.old", gone, 1), false, false },
		{ "a name of another shape", "save.bin", "save.bin." + std::to_string(gone) + "-x.saving", false, false },
		{ "a count with a leading zero", "save.bin", "save.bin." + std::to_string(gone) + "-01.saving", false, false },
		{ "a file named like one but longer", "save.bin", Temporary("save.bin", gone, 2) + ".txt", false, false },
	};
	for (const auto& c : cases) {
		MakeFile(c.leftover, "half a save");
		{
			std::optional<WriterLock> writer;
			if (c.locked) writer.emplace(Host(c.leftover));
			EXPECT_TRUE(Save(c.saved, "whole")) << c.what;
		}
		EXPECT_EQ(ReadFile(c.saved), "whole") << c.what;
		EXPECT_EQ(Exists(c.leftover), !c.removed) << c.what;
		if (Exists(c.leftover)) {
			EXPECT_EQ(ReadFile(c.leftover), "half a save") << c.what;
		}
	}
}

// What the sweep of another run relies on: the temporary is locked while
// the save writes it.
TEST_F(SaveFile, ASaveHoldsItsTemporaryLockedWhileItWrites) {
	std::vector<std::string> seen;
	EXPECT_TRUE(QXFileTools::SaveFile("save.bin", [&](QXStream& out) {
		for (const auto& entry : std::filesystem::directory_iterator(mRoot)) {
			const std::string name = entry.path().filename();
			if (name.find(".saving") != std::string::npos) {
				seen.push_back(name);
				EXPECT_TRUE(IsWriteLocked(entry.path())) << name;
			}
		}
		return out.WriteBytes("whole", 5) == 5;
	}));
	EXPECT_EQ(seen.size(), 1u);
	EXPECT_EQ(ReadFile("save.bin"), "whole");
}

namespace {

// Whether a descriptor of this process other than `own` has the file open.
bool IsOpenElsewhere(int own) {
	struct stat held;
	if (fstat(own, &held) != 0) return false;
	for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
		struct stat info;
		if (entry.path().filename() != std::to_string(own) && stat(entry.path().c_str(), &info) == 0 &&
			info.st_dev == held.st_dev && info.st_ino == held.st_ino) {
			return true;
		}
	}
	return false;
}

} // namespace

// Saves of one file in several processes sweep each other's temporaries: one
// made but not locked yet looks stale, and the sweep removes it, so the save
// makes another. With many saves at once a save lost several in a row; it
// must still land. Here a sweep takes each of the next temporaries before
// the save can lock it.
TEST_F(SaveFile, ASaveOutlastsSweepsThatRemoveItsFreshTemporaries) {
	unsigned next = 0;
	EXPECT_TRUE(QXFileTools::SaveFile("save.bin", [&](QXStream& out) {
		for (const auto& entry : std::filesystem::directory_iterator(mRoot)) {
			const std::string name = entry.path().filename();
			if (name.find(".saving") != std::string::npos) next = std::stoul(name.substr(name.rfind('-') + 1)) + 1;
		}
		return out.WriteBytes("first", 5) == 5;
	}));
	ASSERT_NE(next, 0u);
	// the sweep came first to each temporary to be and holds it locked (a
	// write lock, so the save's own sweep leaves it); once the save has
	// opened it, it goes
	const unsigned sweeps = 5;
	std::vector<std::string> paths;
	std::vector<int> held;
	for (unsigned i = 0; i < sweeps; ++i) {
		paths.push_back(Host(Temporary("save.bin", getpid(), next + i)));
		held.push_back(open(paths.back().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
		struct flock lock = {};
		lock.l_type = F_WRLCK;
		lock.l_whence = SEEK_SET;
		ASSERT_EQ(fcntl(held.back(), F_OFD_SETLK, &lock), 0);
	}
	std::atomic<bool> saved(false);
	std::thread sweep([&] {
		for (unsigned i = 0; i < sweeps; ++i) {
			while (!saved && !IsOpenElsewhere(held[i])) std::this_thread::yield();
			unlink(paths[i].c_str());
			close(held[i]);
		}
	});
	EXPECT_TRUE(Save("save.bin", "whole")) << strerror(errno);
	saved = true;
	sweep.join();
	EXPECT_EQ(ReadFile("save.bin"), "whole");
}

// Only files are ever a save's temporaries: a folder or a link that bears
// such a name is someone else's and stays.
TEST_F(SaveFile, SaveLeavesWhatNoSaveMadeThoughNamedLikeATemporary) {
	const pid_t gone = GoneProcess();
	MakeFile("target.txt", "t");
	const std::string folder = Temporary("save.bin", gone, 1);
	const std::string link = Temporary("save.bin", gone, 2);
	MakeFolder(folder);
	ASSERT_EQ(symlink(Host("target.txt").c_str(), Host(link).c_str()), 0);
	EXPECT_TRUE(Save("save.bin", "whole"));
	struct stat info;
	EXPECT_TRUE(lstat(Host(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << "the folder";
	EXPECT_TRUE(lstat(Host(link).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << "the link";
}

// Reading a folder costs its size: saves into one of many files read it
// only now and then, and a temporary left behind after a reading goes at
// the first later one, within one save for each 64 entries of the folder.
TEST_F(SaveFile, SavesIntoABigFolderReadItOnlyNowAndThen) {
	const size_t entries = 64 * 40;
	for (size_t i = 0; i < entries; ++i) MakeFile("f" + std::to_string(i), "");
	EXPECT_TRUE(Save("save.bin", "first"));
	const std::string leftover = Temporary("save.bin", GoneProcess(), 1);
	MakeFile(leftover, "half a save");
	EXPECT_TRUE(Save("save.bin", "second"));
	EXPECT_TRUE(Exists(leftover)) << "read again at once";
	size_t saves = 1;
	while (Exists(leftover) && saves <= entries / 64 + 1) {
		EXPECT_TRUE(Save("save.bin", "later"));
		++saves;
	}
	EXPECT_FALSE(Exists(leftover));
	EXPECT_GE(saves, entries / 64 - 1);
}
