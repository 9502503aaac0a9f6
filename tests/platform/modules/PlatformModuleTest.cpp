#include "platform/modules/PlatformModule.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

struct Checked {
	// the check came back in time, neither blocked nor crashed
	bool finished = false;
	bool sound = false;
	std::string reason;
};

// CheckPlatformModuleFile in a child process given 10 seconds.
Checked CheckInChild(const std::string& path, const PlatformModuleDigest* built) {
	int channel[2];
	Checked checked;
	if (pipe(channel) != 0) return checked;
	const pid_t child = fork();
	if (child == 0) {
		close(channel[0]);
		alarm(10);
		std::string reason;
		const std::string said = (CheckPlatformModuleFile(path.c_str(), built, reason) ? "1" : "0") + reason;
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
	checked.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !said.empty();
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
	char self[4096] = {};
	ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
	const std::string whole = ReadWhole(self);
	ASSERT_GT(whole.size(), 100000u);
	uint64_t mapped = 0;
	std::string sha256, recorded;
	ASSERT_TRUE(DigestPlatformModuleFile(self, mapped, sha256, recorded)) << recorded;
	ASSERT_EQ(sha256.size(), 64u);
	const PlatformModuleDigest built = {"test", mapped, sha256.c_str()};

	char folder[] = "/tmp/kivo-modules-XXXXXX";
	ASSERT_TRUE(mkdtemp(folder));
	const std::string path = std::string(folder) + "/kivo-test.so";
	const std::string original = std::string(folder) + "/original.so";
	WriteWhole(original, whole);
	// damages in place, within the file's size
	std::string writable = whole, executable = whole, relro = whole, dynamic = whole, loaded = whole, far = whole, huge = whole;
	for (const uint32_t type : {PT_LOAD, PT_GNU_RELRO, PT_DYNAMIC}) ASSERT_TRUE(Segment(writable, type)) << type;
	Segment(writable, PT_LOAD)->p_flags |= PF_W | PF_X;
	Segment(executable, PT_LOAD)->p_type = PT_NOTE;
	Segment(relro, PT_GNU_RELRO)->p_memsz += 4096;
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
		{"program header permissions", writable, "file", otherDigest},
		{"a segment's type", executable, "file", otherLength},
		{"the read-only relocation range", relro, "file", otherDigest},
		{"the dynamic section's place", dynamic, "file", otherDigest},
		{"a byte flipped in a loadable segment", loaded, "file", otherDigest},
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
