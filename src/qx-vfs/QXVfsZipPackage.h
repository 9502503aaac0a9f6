#ifndef QX_VFS_ZIP_PACKAGE_H
#define QX_VFS_ZIP_PACKAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

// ASCII-only, locale-free comparison: names inside archives and mount paths
// match without regard to letter case.
char QXVfsLowerAscii(char c);
bool QXVfsSameNameNoCase(const char* a, size_t aLength, const char* b, size_t bLength);

// Zip records are little-endian whatever the host.
inline uint16_t QXVfsZipU16(const uint8_t* bytes) {
	return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
inline uint32_t QXVfsZipU32(const uint8_t* bytes) {
	return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
		static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// One file of an archive, as the central directory records it.
struct QXVfsZipFileEntry {
	std::string mName;
	uint32_t mLocalHeaderOffset = 0;
	uint32_t mCrc32 = 0;
	uint16_t mCompression = 0;
	uint32_t mCompressedSize = 0;
	uint32_t mUncompressedSize = 0;
	uint16_t mFlags = 0;
	QXVfsZipFileEntry* mNext = nullptr;

	static constexpr uint16_t kStored = 0;
	static constexpr uint16_t kDeflated = 8;
	static constexpr uint16_t kFlagEncrypted = 0x0001;
};

// A folder of an archive. Children and files are singly linked, newest first,
// so a later entry of the same name hides an earlier one.
class QXVfsZipDirEntry {
public:
	std::string mName;
	QXVfsZipDirEntry* mNext = nullptr;
	QXVfsZipDirEntry* mChildDirs = nullptr;
	QXVfsZipFileEntry* mChildFiles = nullptr;

	QXVfsZipDirEntry() = default;
	QXVfsZipDirEntry(const QXVfsZipDirEntry&) = delete;
	QXVfsZipDirEntry& operator=(const QXVfsZipDirEntry&) = delete;
	~QXVfsZipDirEntry();

	// component includes its trailing '/'
	QXVfsZipDirEntry* FindSubDir(const char* component, size_t length) const;
	QXVfsZipDirEntry* AffirmSubDir(const char* component, size_t length);
	const QXVfsZipFileEntry* FindFileEntry(const char* name, size_t length) const;
};

// The central directory of one mounted archive, read once and kept as a tree.
class QXVfsZipPackage {
public:
	QXVfsZipPackage() = default;
	QXVfsZipPackage(const QXVfsZipPackage&) = delete;
	QXVfsZipPackage& operator=(const QXVfsZipPackage&) = delete;
	~QXVfsZipPackage();

	int Open(const char* archivePath);

	const QXVfsZipDirEntry* FindDir(const char* path) const;
	const QXVfsZipFileEntry* FindFile(const char* path) const;

	const std::string& GetArchivePath() const { return mArchivePath; }
	const QXVfsZipDirEntry* GetRoot() const { return mRoot; }

	// Names that could step out of the archive's root or that no normalized
	// virtual path can reach are not added.
	static bool IsPlainEntryName(const char* name, size_t length);

private:
	std::string mArchivePath;
	QXVfsZipDirEntry* mRoot = nullptr;

	void AddEntry(const char* name, size_t length, const QXVfsZipFileEntry& record);
};

#endif
