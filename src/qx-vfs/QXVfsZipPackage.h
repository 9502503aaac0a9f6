#ifndef QX_VFS_ZIP_PACKAGE_H
#define QX_VFS_ZIP_PACKAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The archive file of a mount, opened once and shared by the package and its
// readers. It is read only at explicit offsets, so readers on several threads
// need neither a lock nor seeks; it stays open while any reader still uses it,
// so an open entry outlives its mount.
class QXVfsZipArchiveFile {
public:
	static std::shared_ptr<const QXVfsZipArchiveFile> Open(const char* path);

	QXVfsZipArchiveFile(const QXVfsZipArchiveFile&) = delete;
	QXVfsZipArchiveFile& operator=(const QXVfsZipArchiveFile&) = delete;
	~QXVfsZipArchiveFile();

	// The bytes read: fewer at the end of the file or on a failing read.
	size_t ReadAt(uint64_t offset, void* destination, size_t length) const;
	bool ReadAllAt(uint64_t offset, void* destination, size_t length) const { return ReadAt(offset, destination, length) == length; }
	uint64_t GetLength() const { return mLength; }

private:
	int mDescriptor = -1;
	uint64_t mLength = 0;

	QXVfsZipArchiveFile() = default;
};

// One file of an archive, as the central directory records it. Sizes stay
// 32-bit: an archive holding an entry of 4 GB or more is refused at mount.
struct QXVfsZipFileEntry {
	std::string mName;
	uint64_t mLocalHeaderOffset = 0;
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

struct QXVfsNameHashNoCase {
	size_t operator()(std::string_view name) const;
};
struct QXVfsNameEqualNoCase {
	bool operator()(std::string_view a, std::string_view b) const {
		return QXVfsSameNameNoCase(a.data(), a.size(), b.data(), b.size());
	}
};

// Lookup by name among the children of one kind of a folder. The children
// stay a singly linked list, newest first, so a later entry of the same name
// hides an earlier one; a long list also gets a case-insensitive hash index
// whose keys are the entries' own names.
template <typename ENTRY>
class QXVfsZipNameIndex {
public:
	void PushFront(ENTRY*& first, ENTRY* entry);
	ENTRY* Find(ENTRY* first, const char* name, size_t length) const;

private:
	static constexpr size_t kIndexFrom = 8;
	using Map = std::unordered_map<std::string_view, ENTRY*, QXVfsNameHashNoCase, QXVfsNameEqualNoCase>;
	size_t mCount = 0;
	std::unique_ptr<Map> mMap;
};

// A folder of an archive. Children and files are singly linked, newest first.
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
	// the entry's name is set and stays as it is
	void AddFileEntry(QXVfsZipFileEntry* file);

private:
	QXVfsZipNameIndex<QXVfsZipDirEntry> mDirIndex;
	QXVfsZipNameIndex<QXVfsZipFileEntry> mFileIndex;
};

// The central directory of one mounted archive, read once and kept as a tree.
class QXVfsZipPackage {
public:
	QXVfsZipPackage() = default;
	QXVfsZipPackage(const QXVfsZipPackage&) = delete;
	QXVfsZipPackage& operator=(const QXVfsZipPackage&) = delete;
	~QXVfsZipPackage();

	// 0, or -1 with why printed when the file is there but cannot be mounted.
	int Open(const char* archivePath);

	const QXVfsZipDirEntry* FindDir(const char* path) const;
	const QXVfsZipFileEntry* FindFile(const char* path) const;

	const std::string& GetArchivePath() const { return mArchivePath; }
	const std::shared_ptr<const QXVfsZipArchiveFile>& GetArchiveFile() const { return mArchiveFile; }
	const QXVfsZipDirEntry* GetRoot() const { return mRoot; }

	// Names that could step out of the archive's root or that no normalized
	// virtual path can reach are not added.
	static bool IsPlainEntryName(const char* name, size_t length);

private:
	std::string mArchivePath;
	std::shared_ptr<const QXVfsZipArchiveFile> mArchiveFile;
	QXVfsZipDirEntry* mRoot = nullptr;

	void AddEntry(const char* name, size_t length, const QXVfsZipFileEntry& record);
	// -1, with why the archive is refused printed
	int Refuse(const char* archivePath, const char* why);
};

#endif
