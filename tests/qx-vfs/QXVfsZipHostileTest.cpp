// Archives bent the way a broken or hostile file would be. Each must give a
// clear failure (no mount, or an entry that does not open) or plain bytes,
// never a crash or a read outside the archive; the suite runs under the
// sanitizers.
#include "qx-vfs/QXVfsZipPackage.h"
#include "qx-vfs/QXVfsZipReader.h"
#include "qx-vfs/ZipFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

enum class Outcome {
	MountFails,
	EntryFails,   // the archive mounts; the bent entry does not open
	EntryOpens,   // the archive mounts and the entry opens; its bytes may be wrong
};

struct BaseArchive {
	ZipBuilder::Layout layout;
	std::string bytes;
	std::string deflatedText = PatternText(9000);
};

BaseArchive MakeBase() {
	BaseArchive base;
	base.bytes = ZipBuilder()
		.Add("d/deflated.txt", base.deflatedText, ZipBuilder::kDeflated)
		.Add("stored.txt", "stored bytes")
		.Build(&base.layout);
	return base;
}

// Opens every entry it can and reads it to the end.
void ReadEverything(const QXVfsZipPackage& package) {
	for (const char* name : {"d/deflated.txt", "stored.txt"}) {
		std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(package, name));
		if (!reader) continue;
		char buffer[1000];
		size_t total = 0;
		for (size_t got; (got = reader->Read(buffer, sizeof buffer)) > 0;) total += got;
		EXPECT_LE(total, reader->GetSize());
		reader->Seek(0, SEEK_SET);
		reader->Read(buffer, sizeof buffer);
	}
}

std::string ReadAll(QXVfsZipReader& reader) {
	std::string out;
	char buffer[1000];
	for (size_t got; (got = reader.Read(buffer, sizeof buffer)) > 0;) out.append(buffer, got);
	return out;
}

} // namespace

TEST(ZipHostile, BentArchivesFailClearly) {
	const BaseArchive base = MakeBase();
	const ZipBuilder::Layout& at = base.layout;
	const size_t deflatedLocal = at.localHeaders[0];
	const size_t deflatedCentral = at.centralHeaders[0];
	const size_t storedCentral = at.centralHeaders[1];
	const size_t end = at.endRecord;
	const uint32_t length = static_cast<uint32_t>(base.bytes.size());

	struct Case {
		const char* label;
		std::function<void(std::string&)> bend;
		Outcome outcome;
		const char* entry;
	};
	const Case cases[] = {
		{"empty file", [](std::string& b) { b.clear(); }, Outcome::MountFails, nullptr},
		{"truncated to 10 bytes", [](std::string& b) { b.resize(10); }, Outcome::MountFails, nullptr},
		{"truncated in the entry data", [&](std::string& b) { b.resize(deflatedLocal + 40); }, Outcome::MountFails, nullptr},
		{"truncated in the central directory", [&](std::string& b) { b.resize(storedCentral + 10); }, Outcome::MountFails, nullptr},
		{"truncated in the end record", [&](std::string& b) { b.resize(end + 12); }, Outcome::MountFails, nullptr},
		{"end record signature", [&](std::string& b) { b[end] = 'X'; }, Outcome::MountFails, nullptr},
		{"central header signature", [&](std::string& b) { b[storedCentral + 2] = 'X'; }, Outcome::MountFails, nullptr},
		{"more records counted than present", [&](std::string& b) { PutU16(b, end + 8, 3); PutU16(b, end + 10, 3); }, Outcome::MountFails, nullptr},
		{"record counts differ", [&](std::string& b) { PutU16(b, end + 8, 1); }, Outcome::MountFails, nullptr},
		{"split archive disk", [&](std::string& b) { PutU16(b, end + 4, 1); }, Outcome::MountFails, nullptr},
		{"central directory disk", [&](std::string& b) { PutU16(b, end + 6, 2); }, Outcome::MountFails, nullptr},
		{"ZIP64 locator pointing at no record", [&](std::string& b) { b.insert(end, std::string("PK\x06\x07\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20)); }, Outcome::MountFails, nullptr},
		{"central directory past the end", [&](std::string& b) { PutU32(b, end + 16, length + 100); }, Outcome::MountFails, nullptr},
		{"central directory offset at -1", [&](std::string& b) { PutU32(b, end + 16, 0xFFFFFFFF); }, Outcome::MountFails, nullptr},
		{"central directory pointing at entry data", [&](std::string& b) { PutU32(b, end + 16, 0); }, Outcome::MountFails, nullptr},
		{"name length past the file", [&](std::string& b) { PutU16(b, storedCentral + 28, 0xFFFF); }, Outcome::MountFails, nullptr},
		{"extra length past the file", [&](std::string& b) { PutU16(b, deflatedCentral + 30, 0xFFFF); }, Outcome::MountFails, nullptr},
		{"local header past the end", [&](std::string& b) { PutU32(b, deflatedCentral + 42, length + 1000); }, Outcome::EntryFails, "d/deflated.txt"},
		{"local header offset at -1", [&](std::string& b) { PutU32(b, deflatedCentral + 42, 0xFFFFFFFF); }, Outcome::EntryFails, "d/deflated.txt"},
		{"local header signature", [&](std::string& b) { b[deflatedLocal + 3] = 'X'; }, Outcome::EntryFails, "d/deflated.txt"},
		{"local name length past the file", [&](std::string& b) { PutU16(b, deflatedLocal + 26, 0xFFFF); }, Outcome::EntryFails, "d/deflated.txt"},
		{"compressed size past the file", [&](std::string& b) { PutU32(b, deflatedCentral + 20, length); }, Outcome::EntryFails, "d/deflated.txt"},
		{"compressed size at 4 GB", [&](std::string& b) { PutU32(b, deflatedCentral + 20, 0xFFFFFFFF); }, Outcome::EntryFails, "d/deflated.txt"},
		{"stored sizes disagree", [&](std::string& b) { PutU32(b, storedCentral + 24, 5000); }, Outcome::EntryFails, "stored.txt"},
		{"stored size past the file", [&](std::string& b) { PutU32(b, storedCentral + 20, 5000); PutU32(b, storedCentral + 24, 5000); }, Outcome::EntryFails, "stored.txt"},
		{"bzip2 method", [&](std::string& b) { PutU16(b, deflatedCentral + 10, 12); }, Outcome::EntryFails, "d/deflated.txt"},
		{"AES method", [&](std::string& b) { PutU16(b, deflatedCentral + 10, 99); }, Outcome::EntryFails, "d/deflated.txt"},
		{"encrypted", [&](std::string& b) { PutU16(b, storedCentral + 8, 0x0001); }, Outcome::EntryFails, "stored.txt"},
		{"uncompressed size at 4 GB", [&](std::string& b) { PutU32(b, deflatedCentral + 24, 0xFFFFFFFF); }, Outcome::EntryOpens, "d/deflated.txt"},
		// read whole at 10 bytes, which do not give the recorded CRC-32
		{"uncompressed size too small", [&](std::string& b) { PutU32(b, deflatedCentral + 24, 10); }, Outcome::EntryFails, "d/deflated.txt"},
		{"recorded CRC-32 wrong", [&](std::string& b) { PutU32(b, storedCentral + 16, 0x12345678); }, Outcome::EntryFails, "stored.txt"},
		{"garbage deflate data", [&](std::string& b) { for (size_t i = 0; i < 40; ++i) b[deflatedLocal + 30 + 14 + i] = static_cast<char>(0xFF - i); }, Outcome::EntryOpens, "d/deflated.txt"},
	};

	TempDir dir;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		std::string bytes = base.bytes;
		c.bend(bytes);
		const std::string path = dir.Write("bent.zip", bytes);
		QXVfsZipPackage package;
		const int opened = package.Open(path.c_str());
		if (c.outcome == Outcome::MountFails) {
			EXPECT_EQ(opened, -1);
			continue;
		}
		ASSERT_EQ(opened, 0);
		std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(package, c.entry));
		EXPECT_EQ(reader != nullptr, c.outcome == Outcome::EntryOpens);
		ReadEverything(package);
	}
}

// Entries are checked against the CRC-32 of the directory: one damaged
// byte is logged and fails the open of an entry read whole at open, or the
// read that reaches the end of a larger entry read in order, whether the
// bytes are stored or deflated; deflate data too damaged to decode, or
// ending before the recorded size, is logged and ends the read early. (A single flipped bit of deflate data can
// decode to the same text, and the last bytes may hold only the end code,
// so whole bytes inside the data are turned.)
TEST(ZipHostile, DamagedEntryFailsItsCrcCheck) {
	for (size_t size : {size_t{3000}, size_t{3 * QXVfsZipReader::kWholeLimit}}) {
		const std::string text = PatternText(size, 7);
		for (uint16_t method : {ZipBuilder::kStored, ZipBuilder::kDeflated}) {
			ZipBuilder::Layout at;
			const std::string good = ZipBuilder().Add("damaged.txt", text, method).Add("intact.txt", "intact bytes").Build(&at);
			const size_t data = at.localHeaders[0] + 30 + std::string("damaged.txt").size();
			const size_t dataSize = at.localHeaders[1] - data;
			for (size_t offset : {size_t{0}, dataSize / 3, dataSize * 2 / 3}) {
				SCOPED_TRACE(testing::Message() << "size " << size << " method " << method << " offset " << offset);
				std::string bytes = good;
				bytes[data + offset] = static_cast<char>(bytes[data + offset] ^ 0xFF);
				TempDir dir;
				QXVfsZipPackage package;
				ASSERT_EQ(package.Open(dir.Write("damaged.zip", bytes).c_str()), 0);
				testing::internal::CaptureStdout();
				std::unique_ptr<QXVfsZipReader> damaged(QXVfsZipReader::Open(package, "damaged.txt"));
				std::string read;
				if (damaged) {
					if (method == ZipBuilder::kStored) {
						// bytes read out of order are not checked
						EXPECT_EQ(damaged->Seek(100, SEEK_SET), 0);
						char piece[10];
						EXPECT_EQ(damaged->Read(piece, sizeof piece), sizeof piece);
						EXPECT_EQ(damaged->Seek(0, SEEK_SET), 0);
					}
					read = ReadAll(*damaged);
					char more[1];
					EXPECT_EQ(damaged->Read(more, 1), 0u);
				}
				const std::string log = testing::internal::GetCapturedStdout();
				EXPECT_EQ(damaged != nullptr, size > QXVfsZipReader::kWholeLimit);
				EXPECT_LT(read.size(), text.size());
				EXPECT_NE(log.find("damaged.txt: "), std::string::npos) << log;
				if (method == ZipBuilder::kStored) {
					EXPECT_NE(log.find("damaged.txt: CRC-32"), std::string::npos) << log;
				}
				std::unique_ptr<QXVfsZipReader> intact(QXVfsZipReader::Open(package, "intact.txt"));
				ASSERT_TRUE(intact);
				EXPECT_EQ(ReadAll(*intact), "intact bytes");
			}
		}
	}
}

// Every cut and every overwritten byte of a small archive, read through.
TEST(ZipHostile, EveryTruncationAndByteFlipIsSurvived) {
	const BaseArchive base = MakeBase();
	TempDir dir;
	const std::string path = dir.Path() + "bent.zip";
	auto tryArchive = [&](const std::string& bytes) {
		dir.Write("bent.zip", bytes);
		QXVfsZipPackage package;
		if (package.Open(path.c_str()) == 0) ReadEverything(package);
	};
	for (size_t length = 0; length < base.bytes.size(); ++length) tryArchive(base.bytes.substr(0, length));
	for (size_t i = 0; i < base.bytes.size(); ++i) {
		for (char value : {'\0', '\xFF', '\x80'}) {
			std::string bytes = base.bytes;
			bytes[i] = value;
			tryArchive(bytes);
		}
	}
}

// A name of 64 KB nests some 30000 folders; building, finding and deleting
// them must not recurse.
TEST(ZipHostile, DeepNestingIsBuiltAndTornDownWithoutRecursion) {
	std::string deep;
	while (deep.size() < 65000) deep += "a/";
	TempDir dir;
	const std::string path = dir.Write("deep.zip", ZipBuilder().Add(deep + "f", "leaf").Build());
	auto package = std::make_unique<QXVfsZipPackage>();
	ASSERT_EQ(package->Open(path.c_str()), 0);
	std::unique_ptr<QXVfsZipReader> reader(QXVfsZipReader::Open(*package, (deep + "F").c_str()));
	ASSERT_TRUE(reader);
	char buffer[8];
	EXPECT_EQ(std::string(buffer, reader->Read(buffer, sizeof buffer)), "leaf");
	reader.reset();
	package.reset();
}
