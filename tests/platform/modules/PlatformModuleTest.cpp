#include "platform/modules/PlatformModule.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadWhole(const char* path) {
	std::string bytes;
	const int fd = open(path, O_RDONLY);
	if (fd < 0) return bytes;
	char block[65536];
	ssize_t got = 0;
	while ((got = read(fd, block, sizeof(block))) > 0) bytes.append(block, static_cast<size_t>(got));
	close(fd);
	return bytes;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
	close(fd);
}

// What `run` returns, run in a child process given 10 seconds; `finished`
// when it came back in time, neither blocked nor crashed.
template <typename Run>
std::string InChild(Run run, bool& finished, bool withStandardError = false) {
	int channel[2];
	finished = false;
	if (pipe(channel) != 0) return std::string();
	const pid_t child = fork();
	if (child == 0) {
		close(channel[0]);
		if (withStandardError) dup2(channel[1], 2);
		alarm(10);
		const std::string said = run();
		// no exit handlers: the leak check, for one, reads /proc, which a child may have hidden
		_exit(write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
	}
	close(channel[1]);
	std::string said;
	char block[4096];
	ssize_t got = 0;
	while ((got = read(channel[0], block, sizeof(block))) > 0) said.append(block, static_cast<size_t>(got));
	close(channel[0]);
	int status = 0;
	waitpid(child, &status, 0);
	finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
	return said;
}

struct Checked {
	// the check came back in time, neither blocked nor crashed
	bool finished = false;
	bool sound = false;
	std::string reason;
};

// CheckPlatformModuleFile in a child process.
Checked CheckInChild(const std::string& path, const PlatformModuleDigest* built) {
	Checked checked;
	const std::string said = InChild([&] {
		std::string reason;
		return (CheckPlatformModuleFile(path.c_str(), built, reason) ? "1" : "0") + reason;
	}, checked.finished);
	checked.finished = checked.finished && !said.empty();
	checked.sound = checked.finished && said[0] == '1';
	if (checked.finished) checked.reason = said.substr(1);
	return checked;
}

// The first program header of `type` in the ELF object `bytes`.
Elf64_Phdr* Segment(std::string& bytes, uint32_t type) {
	Elf64_Ehdr header;
	memcpy(&header, bytes.data(), sizeof(header));
	for (uint16_t index = 0; index < header.e_phnum; ++index) {
		auto* segment = reinterpret_cast<Elf64_Phdr*>(&bytes[header.e_phoff + index * sizeof(Elf64_Phdr)]);
		if (segment->p_type == type) return segment;
	}
	return nullptr;
}

// where the build puts the test modules (kivo-test-entry.so and
// kivo-test-trap.so): beside the test program, where the loader looks
std::string TestModuleFolder() {
	char self[4096] = {};
	if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return std::string();
	return std::string(self).substr(0, std::string(self).rfind('/') + 1);
}

// Hides /proc from this process, as on a system that has not mounted it: an
// empty folder over it, in user and mount namespaces of its own. With a
// `noexecTemporary` folder (an empty one, made for it: a folder such as /tmp
// could hold this very program), that folder becomes the temporary folder
// and allows no mapping of code. False, with the reason, where the system
// allows no such namespaces.
bool HideProc(const std::string& noexecTemporary, std::string& why) {
	const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
	if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
		why = std::string("no user namespace: ") + strerror(errno);
		return false;
	}
	const std::pair<const char*, std::string> maps[] = {
		{"/proc/self/setgroups", "deny"}, {"/proc/self/uid_map", uid + " " + uid + " 1"}, {"/proc/self/gid_map", gid + " " + gid + " 1"}};
	for (const auto& map : maps) {
		const int fd = open(map.first, O_WRONLY);
		const bool written = fd >= 0 && write(fd, map.second.data(), map.second.size()) == static_cast<ssize_t>(map.second.size());
		if (fd >= 0) close(fd);
		if (!written) {
			why = std::string(map.first) + " cannot be written";
			return false;
		}
	}
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
		(!noexecTemporary.empty() && (mount("none", noexecTemporary.c_str(), "tmpfs", MS_NOEXEC, nullptr) != 0 ||
										 setenv("TMPDIR", noexecTemporary.c_str(), 1) != 0)) ||
		mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
		why = std::string("no folder can be mounted: ") + strerror(errno);
		return false;
	}
	return true;
}

// the file the race test renames over a module once it is checked
std::string gRenamedIn;
bool gRenamed = false;

void RenameIn(const char* path) {
	gRenamed = !gRenamedIn.empty() && rename(gRenamedIn.c_str(), path) == 0;
}

} // namespace

// A module cut short faults on first touch of its missing pages once mapped:
// it is refused before, with its reason; what is no ELF object at all is
// left to the loader, which refuses it with its own.
TEST(PlatformModule, FilesCutShortAreRefusedBeforeTheyAreMapped) {
	// this test program is an ELF object of the same kind as the modules
	const std::string whole = ReadWhole("/proc/self/exe");
	ASSERT_GT(whole.size(), 100000u);
	Elf64_Ehdr header;
	memcpy(&header, whole.data(), sizeof(header));
	std::string farHeaders = whole;
	header.e_phoff = ~0ull - 8;
	memcpy(&farHeaders[0], &header, sizeof(header));
	// without section headers, where a cut would be named, an end no file
	// can reach is still damage: here the sums wrap
	std::string farHeadersUnsectioned = farHeaders, farSegmentUnsectioned = whole;
	for (std::string* bytes : {&farHeadersUnsectioned, &farSegmentUnsectioned}) {
		auto* unsectioned = reinterpret_cast<Elf64_Ehdr*>(&(*bytes)[0]);
		unsectioned->e_shoff = 0;
		unsectioned->e_shnum = 0;
	}
	Segment(farSegmentUnsectioned, PT_LOAD)->p_offset = ~0ull - 99;

	char folder[] = "/tmp/kivo-modules-XXXXXX";
	ASSERT_TRUE(mkdtemp(folder));
	const std::string path = std::string(folder) + "/kivo-test.so";
	const struct {
		const char* name;
		std::string bytes;
		const char* reason;
	} cases[] = {
		{"whole", whole, nullptr},
		{"cut to 20000 bytes", whole.substr(0, 20000), " is cut short: its loadable segments end at byte "},
		{"cut inside the program headers", whole.substr(0, 100), " is cut short: its program headers end at byte "},
		// the file ends where the linker ended it: its header is what is wrong
		{"program headers past any end", farHeaders, " is damaged: its ELF header places its program headers of "},
		{"program headers past any end, no section headers", farHeadersUnsectioned,
			" is damaged: its ELF header places its program headers of "},
		{"a segment past any end, no section headers", farSegmentUnsectioned, " is damaged: its program header "},
		{"empty", std::string(), nullptr},
		{"not ELF", std::string(30000, 'x'), nullptr},
	};
	for (const auto& c : cases) {
		WriteWhole(path, c.bytes);
		std::string reason;
		EXPECT_EQ(CheckPlatformModuleFile(path.c_str(), nullptr, reason), c.reason == nullptr) << c.name;
		if (c.reason) {
			EXPECT_EQ(reason.find(path + c.reason), 0u) << c.name << ": " << reason;
			const std::string size = std::to_string(c.bytes.size());
			EXPECT_TRUE(reason.rfind(" of " + size) + size.size() + 4 == reason.size() ||
				reason.rfind(" past the end of its " + size + " bytes") != std::string::npos) << reason;
		}
	}
	std::string reason;
	EXPECT_TRUE(CheckPlatformModuleFile((std::string(folder) + "/absent.so").c_str(), nullptr, reason));
	unlink(path.c_str());
	rmdir(folder);
}

// A module damaged inside what the loader maps crashes on first use: only
// the build's mapped parts pass, however a packager stripped the file. What
// is no regular file is refused unopened, as opening a FIFO waits for a
// writer for ever; what plainly is another file is refused unhashed.
TEST(PlatformModule, OnlyWhatTheBuildMapsPasses) {
	const std::string module = TestModuleFolder() + "kivo-test-entry.so";
	const std::string whole = ReadWhole(module.c_str());
	ASSERT_GT(whole.size(), 4096u);
	uint64_t mapped = 0;
	std::string sha256, relro, recorded;
	ASSERT_TRUE(DigestPlatformModuleFile(module.c_str(), mapped, sha256, relro, recorded)) << recorded;
	ASSERT_EQ(sha256.size(), 64u);
	ASSERT_EQ(relro.size(), 64u);
	const PlatformModuleDigest built = {"test", mapped, sha256.c_str(), relro.c_str()};

	char folder[] = "/tmp/kivo-modules-XXXXXX";
	ASSERT_TRUE(mkdtemp(folder));
	const std::string path = std::string(folder) + "/kivo-test.so";
	const std::string original = std::string(folder) + "/original.so";
	WriteWhole(original, whole);
	// damages in place, within the file's size
	std::string writable = whole, executable = whole, protectedRange = whole, dynamic = whole, loaded = whole, far = whole,
				huge = whole, noteFar = whole, noteGrown = whole, sectionEntries = whole;
	for (const uint32_t type : {PT_LOAD, PT_GNU_RELRO, PT_DYNAMIC, PT_NOTE}) ASSERT_TRUE(Segment(writable, type)) << type;
	Segment(writable, PT_LOAD)->p_flags |= PF_W | PF_X;
	Segment(executable, PT_LOAD)->p_type = PT_NOTE;
	Segment(protectedRange, PT_GNU_RELRO)->p_memsz += 4096;
	// a note the loader would read from no page, and one over the bytes after it
	Segment(noteFar, PT_NOTE)->p_vaddr += 1ull << 40;
	Segment(noteGrown, PT_NOTE)->p_filesz += 4096;
	reinterpret_cast<Elf64_Ehdr*>(&sectionEntries[0])->e_shentsize = 32;
	Segment(dynamic, PT_DYNAMIC)->p_vaddr += 8;
	const Elf64_Phdr* first = Segment(loaded, PT_LOAD);
	loaded[first->p_offset + first->p_filesz - 100] ^= 0x10;
	// a flipped high bit of a segment's place in the file
	Segment(far, PT_LOAD)->p_offset ^= 1ull << 61;
	// a 1 GB file of the module's headers, claiming 1 GB for its first segment
	Segment(huge, PT_LOAD)->p_filesz = 1ull << 30;

	const std::string wrongBuild = " is not the module this program was built with: ";
	const std::string otherLength = wrongBuild + "what it maps holds ";
	const std::string otherDigest = wrongBuild + "what it maps has SHA-256 ";
	const std::string otherRelro = wrongBuild + "its read-only range after relocation is another";
	const std::string strip = "strip -o '" + path + "' '" + original + "'";
	const std::string debug = std::string(folder) + "/kivo-test.debug";
	const struct {
		const char* name;
		std::string bytes;
		// file, link, foreign, fifo, folder, sparse (the bytes, then zeros to 1 GB), or a command making it
		std::string make;
		std::string reason;
	} cases[] = {
		{"the build's bytes", whole, "file", ""},
		{"a symbolic link to them", whole, "link", ""},
		{"a byte more at its end, which nothing maps", whole + "x", "file", ""},
		{"stripped", "", strip, ""},
		{"stripped as a Debian package build does", "",
			"strip --remove-section=.comment --remove-section=.note --strip-unneeded -o '" + path + "' '" + original + "'", ""},
		{"stripped of debugging symbols", "", "strip --strip-debug -o '" + path + "' '" + original + "'", ""},
		{"its debugging symbols split off", "",
			"objcopy --only-keep-debug '" + original + "' '" + debug + "' && " + strip + " && objcopy --add-gnu-debuglink='" +
				debug + "' '" + path + "'",
			""},
		// which also drops the read-only range's program header
		{"its build id removed", "", "objcopy --remove-section=.note.gnu.build-id '" + original + "' '" + path + "'", ""},
		{"its section headers' entry size", sectionEntries, "file", ""},
		{"program header permissions", writable, "file", otherDigest},
		{"a segment's type", executable, "file", otherLength},
		{"the read-only relocation range", protectedRange, "file", otherRelro},
		{"the dynamic section's place", dynamic, "file", otherDigest},
		{"a byte flipped in a loadable segment", loaded, "file", otherDigest},
		{"a note's address flipped far", noteFar, "file", " is damaged: its program header "},
		{"a note grown over the bytes after it", noteGrown, "file", otherDigest},
		{"a segment's place flipped far", far, "file", " is damaged: its program header "},
		{"a segment claiming 1 GB", huge, "sparse", otherLength},
		{"1 GB of zeros", "", "sparse", wrongBuild + "it is no 64-bit ELF object"},
		{"a symbolic link to a foreign library", "", "foreign", otherLength},
		{"a FIFO", "", "fifo", " is not a regular file"},
		{"a folder", "", "folder", " is not a regular file"},
	};
	for (const auto& c : cases) {
		const std::string target = std::string(folder) + "/target.so";
		int made = 0;
		if (c.make == "file" || c.make == "sparse") {
			WriteWhole(path, c.bytes);
			if (c.make == "sparse") made = truncate(path.c_str(), (1ll << 30) + 4096);
		} else if (c.make == "link") {
			WriteWhole(target, c.bytes);
			made = symlink(target.c_str(), path.c_str());
		} else if (c.make == "foreign") {
			made = symlink("/lib64/ld-linux-x86-64.so.2", path.c_str());
		} else if (c.make == "fifo") {
			made = mkfifo(path.c_str(), 0644);
		} else if (c.make == "folder") {
			made = mkdir(path.c_str(), 0755);
		} else {
			made = system(c.make.c_str());
		}
		ASSERT_EQ(made, 0) << c.name;
		const Checked checked = CheckInChild(path, &built);
		EXPECT_TRUE(checked.finished) << c.name;
		EXPECT_EQ(checked.sound, c.reason.empty()) << c.name << ": " << checked.reason;
		if (!c.reason.empty()) {
			EXPECT_EQ(checked.reason.find(path + c.reason), 0u) << c.name << ": " << checked.reason;
		}
		if (c.reason == otherLength) {
			EXPECT_NE(checked.reason.find(", where the build's holds " + std::to_string(mapped)), std::string::npos) << checked.reason;
		}
		if (c.reason == otherDigest) {
			EXPECT_NE(checked.reason.find(", where the build's has " + sha256), std::string::npos) << checked.reason;
		}
		if (c.make == "folder") {
			rmdir(path.c_str());
		} else {
			unlink(path.c_str());
		}
		unlink(target.c_str());
		unlink(debug.c_str());
	}
	// with the build's record, a file that cannot be read is refused too
	const Checked absent = CheckInChild(path, &built);
	EXPECT_TRUE(absent.finished);
	EXPECT_FALSE(absent.sound);
	EXPECT_EQ(absent.reason, path + " cannot be read: No such file or directory");
	unlink(original.c_str());
	rmdir(folder);
}

// A package upgrade renames a new module into place: one renamed in after
// the check (here, by the test's hook between check and load) is not what
// is loaded, with /proc or without it (a private copy is). Without /proc the
// modules are still found beside the executable; where no copy can be
// mapped either, the module is loaded by its name, and that is said.
TEST(PlatformModule, TheFileCheckedIsTheFileLoaded) {
	const std::string folder = TestModuleFolder();
	uint64_t mapped = 0;
	std::string sha256, relro, recorded;
	ASSERT_TRUE(DigestPlatformModuleFile((folder + "kivo-test-entry.so").c_str(), mapped, sha256, relro, recorded)) << recorded;
	const struct {
		const char* name;
		bool hideProc;
		bool noexecTemporary;
		bool renameIn;
		const char* said;
	} cases[] = {
		{"with /proc", false, false, true, "renamed 42"},
		{"without /proc", true, false, true, "renamed 42"},
		{"without /proc, no private copy mapped", true, true, false,
			" is loaded by its name, not as checked: /proc is not mounted, and its private copy cannot be mapped"},
	};
	int row = 0;
	for (const auto& c : cases) {
		const std::string name = "race-" + std::to_string(getpid()) + "-" + std::to_string(row++);
		const std::string path = folder + "kivo-" + name + ".so", trap = folder + "kivo-" + name + ".trap";
		WriteWhole(path, ReadWhole((folder + "kivo-test-entry.so").c_str()));
		WriteWhole(trap, ReadWhole((folder + "kivo-test-trap.so").c_str()));
		const PlatformModuleDigest built[] = {{name.c_str(), mapped, sha256.c_str(), relro.c_str()}, {nullptr, 0, nullptr, nullptr}};
		char noexec[] = "/tmp/kivo-noexec-XXXXXX";
		const std::string noexecFolder = c.noexecTemporary && mkdtemp(noexec) ? noexec : "";
		ASSERT_EQ(noexecFolder.empty(), !c.noexecTemporary) << c.name << ": " << strerror(errno);
		bool finished = false;
		const std::string said = InChild([&] {
			std::string why;
			if (c.hideProc && !HideProc(noexecFolder, why)) return "skipped: " + why;
			SetPlatformModuleDigests(built);
			gRenamedIn = c.renameIn ? trap : std::string();
			SetPlatformModuleCheckedHook(RenameIn);
			const void* table = LoadPlatformModule(name.c_str(), "KivoTestModule", nullptr);
			return std::string(gRenamed ? "renamed " : "") + (table ? std::to_string(*static_cast<const int*>(table)) : "none");
		}, finished, true);
		unlink(path.c_str());
		unlink(trap.c_str());
		if (!noexecFolder.empty()) rmdir(noexecFolder.c_str());
		if (said.find("skipped: ") == 0) GTEST_SKIP() << c.name << ": " << said;
		EXPECT_TRUE(finished) << c.name << ": " << said;
		if (c.renameIn) {
			EXPECT_EQ(said, c.said) << c.name;
		} else {
			EXPECT_EQ(said.find("kivo: " + path + c.said), 0u) << c.name << ": " << said;
			EXPECT_EQ(said.substr(said.size() - 3), "\n42") << c.name << ": " << said;
		}
	}
}
