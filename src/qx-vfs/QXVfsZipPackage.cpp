#include "qx-vfs/QXVfsZipPackage.h"

#include "qx-vfs/QXLogOut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kCentralHeaderSize = 46;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr size_t kScanWindow = 256;
constexpr size_t kDirectoryChunk = 64 * 1024;

struct EndRecord {
	uint64_t position;
	uint32_t disk;
	uint32_t centralDirDisk;
	uint64_t recordsOnDisk;
	uint64_t totalRecords;
	uint64_t centralDirOffset;
};

uint64_t QXVfsZipU64(const uint8_t* bytes) {
	return uint64_t{QXVfsZipU32(bytes)} | uint64_t{QXVfsZipU32(bytes + 4)} << 32;
}

// The end record sits behind a comment of up to 64 KB, so it is searched for
// backwards; windows overlap by 4 bytes so a signature across a seam is seen.
bool FindEndRecord(const QXVfsZipArchiveFile& file, EndRecord& record) {
	const uint64_t length = file.GetLength();
	uint8_t window[kScanWindow];
	uint64_t start = length > kScanWindow ? length - kScanWindow : 0;
	for (;;) {
		const size_t windowLength = static_cast<size_t>(length - start < kScanWindow ? length - start : kScanWindow);
		if (!file.ReadAllAt(start, window, windowLength)) return false;
		for (size_t i = windowLength >= 4 ? windowLength - 4 + 1 : 0; i-- > 0;) {
			if (QXVfsZipU32(window + i) != kEndRecordSignature) continue;
			uint8_t bytes[kEndRecordSize];
			if (!file.ReadAllAt(start + i, bytes, sizeof bytes)) return false;
			record.position = start + i;
			record.disk = QXVfsZipU16(bytes + 4);
			record.centralDirDisk = QXVfsZipU16(bytes + 6);
			record.recordsOnDisk = QXVfsZipU16(bytes + 8);
			record.totalRecords = QXVfsZipU16(bytes + 10);
			record.centralDirOffset = QXVfsZipU32(bytes + 16);
			return true;
		}
		if (start == 0) return false;
		start = start > kScanWindow ? start - (kScanWindow - 4) : 0;
	}
}

// An archive of more than 65,535 entries (or past 4 GB) keeps placeholders in
// the end record and the real values in a ZIP64 end record, which a locator
// right before the end record points at. Its values replace the
// placeholders; a locator that leads nowhere refuses the archive.
bool ReadZip64EndRecord(const QXVfsZipArchiveFile& file, EndRecord& record) {
	uint8_t locator[kZip64LocatorSize];
	if (record.position < sizeof locator || !file.ReadAllAt(record.position - sizeof locator, locator, sizeof locator) ||
		QXVfsZipU32(locator) != kZip64LocatorSignature) {
		return true;
	}
	uint8_t bytes[kZip64EndRecordSize];
	if (QXVfsZipU32(locator + 4) != 0 || QXVfsZipU32(locator + 16) > 1 ||
		!file.ReadAllAt(QXVfsZipU64(locator + 8), bytes, sizeof bytes) || QXVfsZipU32(bytes) != kZip64EndRecordSignature) {
		return false;
	}
	record.disk = QXVfsZipU32(bytes + 16);
	record.centralDirDisk = QXVfsZipU32(bytes + 20);
	record.recordsOnDisk = QXVfsZipU64(bytes + 24);
	record.totalRecords = QXVfsZipU64(bytes + 32);
	record.centralDirOffset = QXVfsZipU64(bytes + 48);
	return true;
}

// A central header whose size or offset holds the placeholder (all ones)
// keeps the real value in its ZIP64 extra field, which lists only the
// values that have placeholders, in this order. Without that field the
// placeholder is the value, as older archives meant it; a field too short
// for what it must hold is damage.
bool ReadZip64Extra(const uint8_t* extra, size_t length, uint64_t& uncompressedSize, uint64_t& compressedSize,
	uint64_t& localHeaderOffset) {
	uint64_t* const values[] = {&uncompressedSize, &compressedSize, &localHeaderOffset};
	for (size_t at = 0; at + 4 <= length;) {
		const size_t fieldLength = QXVfsZipU16(extra + at + 2);
		const uint8_t* field = extra + at + 4;
		if (fieldLength > length - at - 4) break;
		if (QXVfsZipU16(extra + at) == kZip64ExtraId) {
			size_t used = 0;
			for (uint64_t* value : values) {
				if (*value != UINT32_MAX) continue;
				if (used + 8 > fieldLength) return false;
				*value = QXVfsZipU64(field + used);
				used += 8;
			}
			return true;
		}
		at += 4 + fieldLength;
	}
	return true;
}

// Walks the central directory front to back through one large buffer, so a
// directory of many records costs a few reads instead of a seek per record.
// Nothing trusts the directory's recorded size: records are read until the
// count is met or the file ends.
class DirectoryCursor {
public:
	DirectoryCursor(const QXVfsZipArchiveFile& file, uint64_t position) : mFile(file), mPosition(position) {}

	// The next length bytes, or null when the file ends first. They stay
	// valid until the next call.
	const uint8_t* Take(size_t length) {
		if (mPosition < mBufferStart || mPosition - mBufferStart + length > mBufferLength) {
			mBuffer.resize(std::max(kDirectoryChunk, length));
			mBufferStart = mPosition;
			mBufferLength = mFile.ReadAt(mPosition, mBuffer.data(), mBuffer.size());
			if (length > mBufferLength) return nullptr;
		}
		const uint8_t* bytes = mBuffer.data() + (mPosition - mBufferStart);
		mPosition += length;
		return bytes;
	}

	void Skip(size_t length) { mPosition += length; }

private:
	const QXVfsZipArchiveFile& mFile;
	uint64_t mPosition;
	std::vector<uint8_t> mBuffer;
	uint64_t mBufferStart = 0;
	size_t mBufferLength = 0;
};

} // namespace

std::shared_ptr<const QXVfsZipArchiveFile> QXVfsZipArchiveFile::Open(const char* path) {
	const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
	if (descriptor < 0) return nullptr;
	std::shared_ptr<QXVfsZipArchiveFile> file(new QXVfsZipArchiveFile);
	file->mDescriptor = descriptor;
	struct stat info;
	// a folder is no archive
	if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
	file->mLength = static_cast<uint64_t>(info.st_size);
	return file;
}

QXVfsZipArchiveFile::~QXVfsZipArchiveFile() {
	if (mDescriptor >= 0) close(mDescriptor);
}

size_t QXVfsZipArchiveFile::ReadAt(uint64_t offset, void* destination, size_t length) const {
	// past this the offset would turn negative as an off_t
	if (offset > static_cast<uint64_t>(INT64_MAX) - length) return 0;
	size_t done = 0;
	while (done < length) {
		const ssize_t got = pread(mDescriptor, static_cast<uint8_t*>(destination) + done, length - done,
			static_cast<off_t>(offset + done));
		if (got < 0 && errno == EINTR) continue;
		if (got <= 0) break;
		done += static_cast<size_t>(got);
	}
	return done;
}

char QXVfsLowerAscii(char c) {
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool QXVfsSameNameNoCase(const char* a, size_t aLength, const char* b, size_t bLength) {
	if (aLength != bLength) return false;
	for (size_t i = 0; i < aLength; ++i) {
		if (QXVfsLowerAscii(a[i]) != QXVfsLowerAscii(b[i])) return false;
	}
	return true;
}

size_t QXVfsNameHashNoCase::operator()(std::string_view name) const {
	// FNV-1a over the lower-cased bytes
	uint64_t hash = 14695981039346656037ull;
	for (char c : name) {
		hash ^= static_cast<uint8_t>(QXVfsLowerAscii(c));
		hash *= 1099511628211ull;
	}
	return static_cast<size_t>(hash);
}

template <typename ENTRY>
void QXVfsZipNameIndex<ENTRY>::PushFront(ENTRY*& first, ENTRY* entry) {
	entry->mNext = first;
	first = entry;
	++mCount;
	if (mMap) {
		// the newest entry of a name is the one found, as in the list
		(*mMap)[entry->mName] = entry;
		return;
	}
	if (mCount < kIndexFrom) return;
	mMap = std::make_unique<Map>();
	// newest first: an older entry of the same name does not replace it
	for (ENTRY* each = first; each; each = each->mNext) mMap->emplace(each->mName, each);
}

template <typename ENTRY>
ENTRY* QXVfsZipNameIndex<ENTRY>::Find(ENTRY* first, const char* name, size_t length) const {
	if (mMap) {
		const auto found = mMap->find(std::string_view(name, length));
		return found == mMap->end() ? nullptr : found->second;
	}
	for (ENTRY* each = first; each; each = each->mNext) {
		if (QXVfsSameNameNoCase(each->mName.data(), each->mName.size(), name, length)) return each;
	}
	return nullptr;
}

// Hostile archives can nest folders tens of thousands deep and hold tens of
// thousands of files in one folder: tear the tree down without recursion.
QXVfsZipDirEntry::~QXVfsZipDirEntry() {
	while (mChildFiles) {
		QXVfsZipFileEntry* next = mChildFiles->mNext;
		delete mChildFiles;
		mChildFiles = next;
	}
	std::vector<QXVfsZipDirEntry*> pending;
	for (QXVfsZipDirEntry* child = mChildDirs; child; child = child->mNext) pending.push_back(child);
	mChildDirs = nullptr;
	while (!pending.empty()) {
		QXVfsZipDirEntry* node = pending.back();
		pending.pop_back();
		for (QXVfsZipDirEntry* child = node->mChildDirs; child; child = child->mNext) pending.push_back(child);
		node->mChildDirs = nullptr;
		delete node;
	}
}

QXVfsZipDirEntry* QXVfsZipDirEntry::FindSubDir(const char* component, size_t length) const {
	return mDirIndex.Find(mChildDirs, component, length);
}

QXVfsZipDirEntry* QXVfsZipDirEntry::AffirmSubDir(const char* component, size_t length) {
	QXVfsZipDirEntry* child = FindSubDir(component, length);
	if (child) return child;
	child = new QXVfsZipDirEntry;
	child->mName.assign(component, length);
	mDirIndex.PushFront(mChildDirs, child);
	return child;
}

const QXVfsZipFileEntry* QXVfsZipDirEntry::FindFileEntry(const char* name, size_t length) const {
	return mFileIndex.Find(mChildFiles, name, length);
}

void QXVfsZipDirEntry::AddFileEntry(QXVfsZipFileEntry* file) {
	mFileIndex.PushFront(mChildFiles, file);
}

QXVfsZipPackage::~QXVfsZipPackage() {
	delete mRoot;
}

int QXVfsZipPackage::Open(const char* archivePath) {
	if (!archivePath) return -1;
	std::shared_ptr<const QXVfsZipArchiveFile> file = QXVfsZipArchiveFile::Open(archivePath);
	if (!file) return -1;

	EndRecord end;
	if (!FindEndRecord(*file, end)) return Refuse(archivePath, "no end of central directory record: not a zip archive");
	if (!ReadZip64EndRecord(*file, end)) return Refuse(archivePath, "its ZIP64 end record is not where its locator points");
	if (end.disk != 0 || end.centralDirDisk != 0 || end.recordsOnDisk != end.totalRecords) {
		return Refuse(archivePath, "split across several disks");
	}
	mArchivePath = archivePath;
	mArchiveFile = file;
	delete mRoot;
	mRoot = new QXVfsZipDirEntry;

	DirectoryCursor cursor(*file, end.centralDirOffset);
	for (uint64_t i = 0; i < end.totalRecords; ++i) {
		const uint8_t* header = cursor.Take(kCentralHeaderSize);
		if (!header || QXVfsZipU32(header) != kCentralHeaderSignature) {
			return Refuse(archivePath, "its central directory ends before its last record");
		}
		QXVfsZipFileEntry record;
		record.mFlags = QXVfsZipU16(header + 8);
		record.mCompression = QXVfsZipU16(header + 10);
		record.mCrc32 = QXVfsZipU32(header + 16);
		uint64_t compressedSize = QXVfsZipU32(header + 20);
		uint64_t uncompressedSize = QXVfsZipU32(header + 24);
		record.mLocalHeaderOffset = QXVfsZipU32(header + 42);
		const size_t nameLength = QXVfsZipU16(header + 28);
		const size_t extraLength = QXVfsZipU16(header + 30);
		const size_t commentLength = QXVfsZipU16(header + 32);

		// name and extra field in one piece: a later Take may move the buffer
		const uint8_t* name = cursor.Take(nameLength + extraLength);
		if (!name) return Refuse(archivePath, "its central directory ends before its last record");
		if (!ReadZip64Extra(name + nameLength, extraLength, uncompressedSize, compressedSize, record.mLocalHeaderOffset)) {
			return Refuse(archivePath, "the ZIP64 extra field of an entry is damaged");
		}
		// an entry that could not be read is not listed either
		if (uncompressedSize > UINT32_MAX || compressedSize > UINT32_MAX) {
			return Refuse(archivePath, "an entry is 4 GB or larger (ZIP64 sizes), which is not read");
		}
		record.mCompressedSize = static_cast<uint32_t>(compressedSize);
		record.mUncompressedSize = static_cast<uint32_t>(uncompressedSize);
		AddEntry(reinterpret_cast<const char*>(name), nameLength, record);
		cursor.Skip(commentLength);
	}
	return 0;
}

int QXVfsZipPackage::Refuse(const char* archivePath, const char* why) {
	QXLogOut::Print("zip archive %s: %s\n", archivePath, why);
	delete mRoot;
	mRoot = nullptr;
	mArchiveFile.reset();
	return -1;
}

bool QXVfsZipPackage::IsPlainEntryName(const char* name, size_t length) {
	if (length == 0 || name[0] == '/') return false;
	if (memchr(name, '\\', length) || memchr(name, 0, length)) return false;
	size_t start = 0;
	while (start < length) {
		const char* slash = static_cast<const char*>(memchr(name + start, '/', length - start));
		const size_t end = slash ? static_cast<size_t>(slash - name) : length;
		const size_t componentLength = end - start;
		if (slash && componentLength == 0) return false;
		if (componentLength == 1 && name[start] == '.') return false;
		if (componentLength == 2 && name[start] == '.' && name[start + 1] == '.') return false;
		start = end + 1;
	}
	return true;
}

void QXVfsZipPackage::AddEntry(const char* name, size_t length, const QXVfsZipFileEntry& record) {
	// one leading '/' is dropped, as lookups drop it
	if (length > 0 && name[0] == '/') {
		++name;
		--length;
	}
	if (!IsPlainEntryName(name, length)) return;

	QXVfsZipDirEntry* node = mRoot;
	size_t start = 0;
	for (const char* slash; (slash = static_cast<const char*>(memchr(name + start, '/', length - start)));) {
		const size_t end = static_cast<size_t>(slash - name) + 1;
		node = node->AffirmSubDir(name + start, end - start);
		start = end;
	}
	if (start == length) return;

	QXVfsZipFileEntry* file = new QXVfsZipFileEntry(record);
	file->mName.assign(name + start, length - start);
	node->AddFileEntry(file);
}

const QXVfsZipDirEntry* QXVfsZipPackage::FindDir(const char* path) const {
	if (!mRoot || !path) return nullptr;
	if (*path == '/') ++path;
	const QXVfsZipDirEntry* node = mRoot;
	for (const char* slash; (slash = strchr(path, '/'));) {
		node = node->FindSubDir(path, static_cast<size_t>(slash - path) + 1);
		if (!node) return nullptr;
		path = slash + 1;
	}
	return node;
}

const QXVfsZipFileEntry* QXVfsZipPackage::FindFile(const char* path) const {
	if (!path || !*path) return nullptr;
	const size_t length = strlen(path);
	if (path[length - 1] == '/') return nullptr;
	const QXVfsZipDirEntry* node = FindDir(path);
	if (!node) return nullptr;
	const char* slash = strrchr(path, '/');
	const char* name = slash ? slash + 1 : path;
	return node->FindFileEntry(name, strlen(name));
}
