#include "qx-util/system/QXNetAdapter.h"
#include "qx-util/system/QXUuidGen.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

bool IsLowerHex(char c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsUpperHex(char c) {
	return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

TEST(UuidGen, RandomIdentifiersHaveTheVersion4Shape) {
	for (int i = 0; i < 200; ++i) {
		const std::string text = QXUuidGen::MakeRandomString().str();
		ASSERT_EQ(text.size(), 36u) << text;
		for (size_t position = 0; position < text.size(); ++position) {
			if (position == 8 || position == 13 || position == 18 || position == 23) {
				ASSERT_EQ(text[position], '-') << text;
			} else {
				ASSERT_TRUE(IsLowerHex(text[position])) << text;
			}
		}
		ASSERT_EQ(text[14], '4') << text;
		ASSERT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
	}
}

TEST(UuidGen, RandomIdentifiersAreUnique) {
	std::set<std::string> seen;
	for (int i = 0; i < 1000; ++i) seen.insert(QXUuidGen::MakeRandomString().str());
	EXPECT_EQ(seen.size(), 1000u);
}

TEST(UuidGen, VersionAndVariantBitsAreForced) {
	uint8_t ones[16];
	uint8_t zeros[16] = {};
	for (uint8_t& byte : ones) byte = 0xFF;
	EXPECT_STREQ(QXUuidGen::FormatAsVersion4(ones).str(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
	EXPECT_STREQ(QXUuidGen::FormatAsVersion4(zeros).str(), "00000000-0000-4000-8000-000000000000");

	const uint8_t counting[16] = { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
		0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF };
	EXPECT_STREQ(QXUuidGen::FormatAsVersion4(counting).str(), "00112233-4455-4677-8899-aabbccddeeff");
}

TEST(NetAdapter, AddressIsTwelveUpperCaseDigits) {
	// Whatever adapter this machine has (or none): always twelve digits.
	const std::string text = QXNetAdapter::GetMacAddress().str();
	ASSERT_EQ(text.size(), 12u);
	for (char c : text) EXPECT_TRUE(IsUpperHex(c)) << text;
}

TEST(NetAdapter, MissingInterfaceReadsAsZeros) {
	EXPECT_STREQ(QXNetAdapter::GetMacAddressOf("no-such-if").str(), "000000000000");
	EXPECT_STREQ(QXNetAdapter::GetMacAddressOf(nullptr).str(), "000000000000");
	// The loopback has a link-level address of zeros.
	EXPECT_STREQ(QXNetAdapter::GetMacAddressOf("lo").str(), "000000000000");
}

TEST(NetAdapter, AddressesMatchWhatTheKernelLists) {
	// sysfs lists each interface's address as "7e:4a:72:aa:10:8a"; whatever the
	// interfaces on this machine are called, each six-byte one is compared.
	// sysfs shows the interfaces of the namespace it was mounted in, so one the
	// test's own network namespace does not have (same index) is passed over.
	int compared = 0;
	std::error_code error;
	for (const auto& interface : std::filesystem::directory_iterator("/sys/class/net", error)) {
		const std::string name = interface.path().filename().string();
		unsigned listedIndex = 0;
		if (!(std::ifstream(interface.path() / "ifindex") >> listedIndex) || listedIndex != if_nametoindex(name.c_str())) {
			continue;
		}
		std::ifstream file(interface.path() / "address");
		std::string listed;
		if (!(file >> listed) || listed.size() != 17) continue;
		std::string expected;
		for (char c : listed) {
			if (c != ':') expected += static_cast<char>(toupper(static_cast<unsigned char>(c)));
		}
		EXPECT_STREQ(QXNetAdapter::GetMacAddressOf(name.c_str()).str(), expected.c_str()) << name;
		++compared;
	}
	if (!compared) GTEST_SKIP() << "sysfs lists no interface with a six-byte address here";
}
