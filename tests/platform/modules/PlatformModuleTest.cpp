#include "platform/modules/PlatformModule.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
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
		EXPECT_EQ(CheckPlatformModuleFile(path.c_str(), reason), c.reason == nullptr) << c.name;
		if (c.reason) {
			EXPECT_EQ(reason.find(path + " is cut short: " + c.reason), 0u) << c.name << ": " << reason;
			EXPECT_NE(reason.find(" of " + std::to_string(c.bytes.size())), std::string::npos) << reason;
		}
	}
	std::string reason;
	EXPECT_TRUE(CheckPlatformModuleFile((std::string(folder) + "/absent.so").c_str(), reason));
	unlink(path.c_str());
	rmdir(folder);
}
