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

// The SHA-256 of the file at `path` as sha256sum tells it.
std::string Sha256Sum(const std::string& path) {
	FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
	char digest[65] = {};
	if (!pipe || fscanf(pipe, "%64s", digest) != 1) digest[0] = 0;
	if (pipe) pclose(pipe);
	return digest;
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
		{"cut to 20000 bytes", whole.substr(0, 20000), "its loadable segments end at byte "},
		{"cut inside the program headers", whole.substr(0, 100), "its program headers end at byte "},
		{"program headers past any end", farHeaders, "its program headers end at byte "},
		{"empty", std::string(), nullptr},
		{"not ELF", std::string(30000, 'x'), nullptr},
	};
	for (const auto& c : cases) {
		WriteWhole(path, c.bytes);
		std::string reason;
		EXPECT_EQ(CheckPlatformModuleFile(path.c_str(), nullptr, reason), c.reason == nullptr) << c.name;
		if (c.reason) {
			EXPECT_EQ(reason.find(path + " is cut short: " + c.reason), 0u) << c.name << ": " << reason;
			EXPECT_NE(reason.find(" of " + std::to_string(c.bytes.size())), std::string::npos) << reason;
		}
	}
	std::string reason;
	EXPECT_TRUE(CheckPlatformModuleFile((std::string(folder) + "/absent.so").c_str(), nullptr, reason));
	unlink(path.c_str());
	rmdir(folder);
}

// A module damaged inside its size maps, then crashes on first use: only the
// bytes the build made pass. What is no regular file is refused unopened, as
// opening a FIFO waits for a writer for ever.
TEST(PlatformModule, OnlyTheBuildsOwnRegularFilePasses) {
	const std::string whole = ReadWhole("/proc/self/exe");
	ASSERT_GT(whole.size(), 100000u);
	char self[4096] = {};
	ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
	const std::string sha256 = Sha256Sum(self);
	ASSERT_EQ(sha256.size(), 64u);
	const PlatformModuleDigest built = {"test", whole.size(), sha256.c_str()};
	// damages the look at the headers lets pass: in place, within the file's size
	std::string writable = whole, executable = whole, relro = whole, dynamic = whole, flipped = whole;
	for (const uint32_t type : {PT_LOAD, PT_GNU_RELRO, PT_DYNAMIC}) ASSERT_TRUE(Segment(writable, type)) << type;
	Segment(writable, PT_LOAD)->p_flags |= PF_W | PF_X;
	Segment(executable, PT_LOAD)->p_type = PT_NOTE;
	Segment(relro, PT_GNU_RELRO)->p_memsz += 4096;
	Segment(dynamic, PT_DYNAMIC)->p_vaddr += 8;
	flipped[whole.size() / 2] ^= 0x10;

	char folder[] = "/tmp/kivo-modules-XXXXXX";
	ASSERT_TRUE(mkdtemp(folder));
	const std::string path = std::string(folder) + "/kivo-test.so";
	const std::string wrongBuild = " is not the module this program was built with: ";
	const std::string notRegular = " is not a regular file";
	const struct {
		const char* name;
		std::string bytes;
		const char* kind;
		std::string reason;
	} cases[] = {
		{"the build's bytes", whole, "file", ""},
		{"a symbolic link to them", whole, "link", ""},
		{"program header permissions", writable, "file", wrongBuild},
		{"a segment's type", executable, "file", wrongBuild},
		{"the read-only relocation range", relro, "file", wrongBuild},
		{"the dynamic section's place", dynamic, "file", wrongBuild},
		{"one byte flipped", flipped, "file", wrongBuild},
		{"a byte more", whole + "x", "file", wrongBuild},
		{"a symbolic link to a foreign library", "", "foreign", wrongBuild},
		{"a FIFO", "", "fifo", notRegular},
		{"a folder", "", "folder", notRegular},
	};
	for (const auto& c : cases) {
		const std::string kind = c.kind;
		const std::string target = std::string(folder) + "/target.so";
		int made = 0;
		if (kind == "file") {
			WriteWhole(path, c.bytes);
		} else if (kind == "link") {
			WriteWhole(target, c.bytes);
			made = symlink(target.c_str(), path.c_str());
		} else if (kind == "foreign") {
			made = symlink("/lib64/ld-linux-x86-64.so.2", path.c_str());
		} else if (kind == "fifo") {
			made = mkfifo(path.c_str(), 0644);
		} else {
			made = mkdir(path.c_str(), 0755);
		}
		ASSERT_EQ(made, 0) << c.name;
		const Checked checked = CheckInChild(path, &built);
		EXPECT_TRUE(checked.finished) << c.name;
		EXPECT_EQ(checked.sound, c.reason.empty()) << c.name << ": " << checked.reason;
		if (!c.reason.empty()) {
			EXPECT_EQ(checked.reason.find(path + c.reason), 0u) << c.name << ": " << checked.reason;
		}
		if (c.reason == wrongBuild) {
			EXPECT_NE(checked.reason.find(", where the build's has " + std::to_string(whole.size()) + " bytes, SHA-256 " + sha256),
				std::string::npos) << checked.reason;
		}
		if (kind == "folder") {
			rmdir(path.c_str());
		} else {
			unlink(path.c_str());
		}
		unlink(target.c_str());
	}
	// with the build's record, a file that cannot be read is refused too
	const Checked absent = CheckInChild(path, &built);
	EXPECT_TRUE(absent.finished);
	EXPECT_FALSE(absent.sound);
	EXPECT_EQ(absent.reason, path + " cannot be read: No such file or directory");
	rmdir(folder);
}
