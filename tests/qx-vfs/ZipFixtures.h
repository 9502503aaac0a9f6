#ifndef QX_VFS_TESTS_ZIP_FIXTURES_H
#define QX_VFS_TESTS_ZIP_FIXTURES_H

#include "qx-util/FileFixtures.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Runs a shell command; the result is its exit status.
int RunCommand(const std::string& command);

// Text of a given length that deflates to far less: a stand-in for script and
// data files.
std::string PatternText(size_t length, uint32_t seed = 1);

// Builds zip archives byte by byte, so tests can state exactly what an
// archive holds, and bend it where a hostile archive would.
class ZipBuilder {
public:
	static constexpr uint16_t kStored = 0;
	static constexpr uint16_t kDeflated = 8;

	struct Entry {
		std::string name;
		std::string data;
		uint16_t method = kStored;
		uint16_t flags = 0;
		bool dataDescriptor = false; // sizes and CRC follow the data, zeros in the local header
	};

	// Where the records of the last Build landed.
	struct Layout {
		std::vector<size_t> localHeaders;
		std::vector<size_t> centralHeaders;
		size_t centralDirectory = 0;
		size_t endRecord = 0;
	};

	ZipBuilder& Add(const std::string& name, const std::string& data, uint16_t method = kStored);
	ZipBuilder& Add(const Entry& entry);
	ZipBuilder& Comment(const std::string& comment);
	// Ends the archive as tools do past 65,535 entries: placeholder counts in
	// the end record, the real ones in a ZIP64 end record and its locator.
	ZipBuilder& Zip64();

	std::string Build(Layout* layout = nullptr) const;

private:
	std::vector<Entry> mEntries;
	std::string mComment;
	bool mZip64 = false;
};

void PutU16(std::string& bytes, size_t offset, uint16_t value);
void PutU32(std::string& bytes, size_t offset, uint32_t value);

// Mounts archives for a test that starts the qx_ layer.
class VfsTest : public QxTest {
protected:
	// Writes an archive into the scratch directory and mounts it.
	void MountArchive(const std::string& virtualPath, const std::string& archiveBytes, const std::string& fileName = "mounted.zip");
};

#endif
