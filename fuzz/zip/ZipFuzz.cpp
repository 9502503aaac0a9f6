// A zip archive mounted and walked through the engine's file functions:
// every folder listed, every entry opened, read whole, then read again at
// offsets reached by each kind of seek. What a seek inside an entry reads
// must be what the whole read had at that offset, and an entry must read
// no longer than its size says (a damaged one ends early). Seeks past the
// end are made, but what they answer is not judged here.
#include "FuzzCheck.h"
#include "FuzzChecksums.h"

#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/qx_functions.h"

#include <cstdio>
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
		files.Mount(kMount, nullptr);
	}
	return 0;
}
