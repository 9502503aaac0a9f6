// A zip archive mounted and walked through the engine's file functions:
// every folder listed, every entry opened, read whole, then read again at
// offsets reached by each kind of seek. What a seek inside an entry reads
// must be what the whole read had at that offset, and an entry must read
// no longer than its size says (a damaged one ends early). Seeks past the
// end are made, but what they answer is not judged here.
// Then libzip reads the same archive as the oracle: each entry it reads
// whole (its CRC-32 right) must be found by the engine under its name, with
// its size, its bytes, and its bytes after seeks. The differences kept on
// purpose, where nothing is judged:
//  - whether the archive mounts: the engine refuses split archives and
//    entries of 4 GB or more, and both sides differ on damaged directories;
//  - names the engine leaves out (a part "." or "..", a backslash, a NUL,
//    an empty part, more than one leading '/'), folder entries, and names
//    two entries share without regard to case (the engine finds the last);
//  - entries the engine does not read: encrypted, neither stored nor
//    deflated, whose local header lacks its signature, or whose recorded
//    compressed size runs past the archive (libzip reads on, to the end of
//    the deflate data);
//  - entries libzip fails to read whole (damaged data, a wrong CRC-32),
//    which the engine ends early in its own way (judged above), and empty
//    entries whose recorded CRC-32 is not 0, which libzip reads without
//    checking it and the engine refuses as damaged.
#include "FuzzCheck.h"
#include "FuzzChecksums.h"

#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/QXVfsZipPackage.h"
#include "qx-vfs/qx_functions.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kMount = "/kivo-fuzz-zip/";
// bounds for an archive that lists many entries or deep folders
constexpr int kMaxEntries = 64;
constexpr int kMaxDepth = 8;
constexpr size_t kMaxRead = 1 << 20;

void CheckEntry(const std::string& path) {
	QXVfsHandle* file = qx_fopen(path.c_str(), "rb");
	if (!file) return;
	std::string whole;
	char buffer[4096];
	for (size_t got; whole.size() < kMaxRead && (got = qx_fread(buffer, 1, sizeof buffer, file)) > 0;) {
		whole.append(buffer, got);
	}
	bool complete = whole.size() < kMaxRead && !qx_ferror(file);
	qx_stat_info info{};
	if (complete && qx_stat(path.c_str(), &info) == 0 && info.exists) {
		if (info.full_size < whole.size()) {
			FuzzDisagree("an entry's length", std::to_string(whole.size()) + " bytes read",
				std::to_string(info.full_size) + " bytes by its size");
		}
		// a damaged entry (its deflate data cut short, its CRC-32 wrong)
		// ends early, and reads nothing more once that is found
		complete = info.full_size == whole.size();
	}
	const int64_t size = static_cast<int64_t>(whole.size());
	struct Step {
		int64_t offset;
		int origin;
	};
	const Step steps[] = {{size / 2, SEEK_SET}, {-size / 4 - 1, SEEK_CUR}, {-3, SEEK_END}, {0, SEEK_SET},
		{size / 3, SEEK_CUR}, {-size, SEEK_END}, {size + 10, SEEK_SET}, {-1, SEEK_CUR}};
	for (const Step& step : steps) {
		const int64_t before = qx_ftello(file);
		if (qx_fseeko(file, step.offset, step.origin) != 0) continue;
		const int64_t at = qx_ftello(file);
		const int64_t expected = step.origin == SEEK_SET ? step.offset
			: step.origin == SEEK_CUR ? before + step.offset : size + step.offset;
		if (!complete || at != expected || at > size) continue;
		const size_t got = qx_fread(buffer, 1, 100, file);
		const size_t want = std::min<int64_t>(100, size - at);
		if (got != want || whole.compare(static_cast<size_t>(at), got, buffer, got) != 0) {
			FuzzDisagree("what a seek reads", std::to_string(got) + " bytes at " + std::to_string(at) + ": "
				+ FuzzPrintable(buffer, got, 40), std::to_string(want) + " bytes: " + FuzzPrintable(whole.data() + at, want, 40));
		}
	}
	char c = 0;
	qx_fseeko(file, 0, SEEK_SET);
	if (qx_fread(&c, 1, 1, file) == 1) qx_ungetc(c, file);
	qx_fclose(file);
}

void Walk(const std::string& dir, int depth, int& entries) {
	if (depth > kMaxDepth || qx_chdir(dir.c_str()) != 0) return;
	std::vector<std::string> files;
	std::vector<std::string> dirs;
	if (QXVfsDirListing* listing = qx_opendir()) {
		while (qx_readdir(listing) && ++entries < kMaxEntries) {
			const char* name = qx_direntry_name(listing);
			(qx_direntry_is_dir(listing) ? dirs : files).push_back(dir + name);
		}
		qx_closedir(listing);
	}
	for (const std::string& file : files) CheckEntry(file);
	for (const std::string& sub : dirs) Walk(sub + "/", depth + 1, entries);
}

// libzip's whole read of an entry, or false when it fails or ends short.
bool ReadWithLibzip(zip_t* archive, zip_uint64_t index, zip_uint64_t size, std::string& bytes) {
	zip_file_t* file = zip_fopen_index(archive, index, 0);
	if (!file) return false;
	bytes.assign(size, '\0');
	const zip_int64_t got = size ? zip_fread(file, &bytes[0], size) : 0;
	char extra;
	// the CRC-32 is checked when the read finds the end
	const bool whole = got == static_cast<zip_int64_t>(size) && zip_fread(file, &extra, 1) == 0;
	zip_fclose(file);
	return whole;
}

std::string LowerAscii(std::string name) {
	for (char& c : name) c = QXVfsLowerAscii(c);
	return name;
}

// What the engine reads of an entry, whole and at offsets after seeks,
// against libzip's bytes.
void CompareEntry(const std::string& name, const std::string& expected) {
	const std::string path = kMount + name;
	qx_stat_info info{};
	if (qx_stat(path.c_str(), &info) != 0 || !info.exists) FuzzDisagree("an entry's presence", "not found: " + name, "found");
	FuzzExpectSame("an entry's size", std::to_string(info.full_size), std::to_string(expected.size()));
	QXVfsHandle* file = qx_fopen(path.c_str(), "rb");
	if (!file) FuzzDisagree("an entry's open", "refused: " + name, "read whole");
	std::string whole(expected.size() + 1, '\0');
	whole.resize(qx_fread(&whole[0], 1, whole.size(), file));
	if (whole != expected) {
		FuzzDisagree("an entry's bytes", std::to_string(whole.size()) + " bytes: " + FuzzPrintable(whole.data(), whole.size(), 60),
			std::to_string(expected.size()) + " bytes: " + FuzzPrintable(expected.data(), expected.size(), 60));
	}
	const size_t size = expected.size();
	const size_t offsets[] = {size / 2, size > 300000 ? 270000 : size / 3, size > 9000 ? size - 9000 : 0, 1, size - size / 7, 0};
	char buffer[5000];
	for (const size_t at : offsets) {
		if (at > size || qx_fseeko(file, static_cast<int64_t>(at), SEEK_SET) != 0) continue;
		const size_t got = qx_fread(buffer, 1, sizeof buffer, file);
		const size_t want = std::min(sizeof buffer, size - at);
		if (got != want || expected.compare(at, got, buffer, got) != 0) {
			FuzzDisagree("what a seek reads", std::to_string(got) + " bytes at " + std::to_string(at),
				std::to_string(want) + " bytes: " + FuzzPrintable(expected.data() + at, want, 40));
		}
	}
	qx_fclose(file);
}

// Whether the entry's local header starts with its signature and its data
// lies inside the archive, which the engine requires and libzip does not.
bool HasLocalHeader(const QXVfsZipPackage& package, const std::string& name, const uint8_t* data, size_t size) {
	const QXVfsZipFileEntry* entry = package.FindFile(name.c_str());
	const uint64_t at = entry ? entry->mLocalHeaderOffset : size;
	if (at + 30 > size || QXVfsZipU32(data + at) != 0x04034B50) return false;
	const uint64_t dataAt = at + 30 + QXVfsZipU16(data + at + 26) + QXVfsZipU16(data + at + 28);
	return dataAt + entry->mCompressedSize <= size;
}

void CompareWithLibzip(const char* path, const uint8_t* data, size_t size) {
	QXVfsZipPackage package;
	if (package.Open(path) != 0) return;
	zip_error_t error;
	zip_error_init(&error);
	zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
	zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
	zip_error_fini(&error);
	if (!archive) {
		if (source) zip_source_free(source);
		return;
	}
	const zip_int64_t count = std::min<zip_int64_t>(zip_get_num_entries(archive, 0), kMaxEntries);
	std::map<std::string, int> uses;
	for (zip_int64_t i = 0; i < count; ++i) {
		if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) {
			std::string key = name;
			if (!key.empty() && key[0] == '/') key.erase(0, 1);
			++uses[LowerAscii(key)];
		}
	}
	for (zip_int64_t i = 0; i < count; ++i) {
		const zip_uint64_t index = static_cast<zip_uint64_t>(i);
		zip_stat_t stat;
		if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
			!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_METHOD)) {
			continue;
		}
		std::string name = stat.name;
		if (!name.empty() && name[0] == '/') name.erase(0, 1);
		if (!QXVfsZipPackage::IsPlainEntryName(name.data(), name.size()) || name.back() == '/' ||
			uses[LowerAscii(name)] != 1 || (stat.valid & ZIP_STAT_ENCRYPTION_METHOD && stat.encryption_method != 0) ||
			(stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) || stat.size > kMaxRead ||
			(stat.size == 0 && stat.valid & ZIP_STAT_CRC && stat.crc != 0)) {
			continue;
		}
		std::string bytes;
		if (HasLocalHeader(package, name, data, size) && ReadWithLibzip(archive, index, stat.size, bytes)) {
			CompareEntry(name, bytes);
		}
	}
	zip_discard(archive);
}

} // namespace

// edits that keep the entries' CRC-32s, so a changed entry is read through
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
	return FuzzMutateAndFix(data, size, maxSize, seed, FuzzFixZipChecksums);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(nullptr);
	FuzzHostFile archive(data, size);
	QXVfsFileSystem& files = QXVfsFileSystem::Get();
	const std::string working = files.GetWorkingPath();
	if (files.Mount(kMount, archive.Path()) == 0) {
		int entries = 0;
		Walk(kMount, 0, entries);
		qx_chdir(working.c_str());
		CompareWithLibzip(archive.Path(), data, size);
		files.Mount(kMount, nullptr);
	}
	return 0;
}
