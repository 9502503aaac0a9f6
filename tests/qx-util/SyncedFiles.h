#ifndef SYNCED_FILES_H
#define SYNCED_FILES_H

// What the code under test flushed to disk. This header defines fsync for
// the whole test program, so include it in one source of a program only:
// each call is noted with the file's name and size at that moment, then
// made as the C library makes it.

#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

struct SyncedFile {
	std::string path;
	off_t size = -1;
};

class SyncedFiles {
public:
	// the files flushed since the last call, in their order
	static std::vector<SyncedFile> Take() {
		const std::lock_guard<std::mutex> lock(Mutex());
		std::vector<SyncedFile> taken;
		taken.swap(List());
		return taken;
	}

	static void Note(int descriptor) {
		SyncedFile file;
		char path[4096];
		const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path, sizeof(path));
		if (length > 0) file.path.assign(path, static_cast<size_t>(length));
		struct stat info;
		if (fstat(descriptor, &info) == 0) file.size = info.st_size;
		const std::lock_guard<std::mutex> lock(Mutex());
		List().push_back(file);
	}

private:
	static std::mutex& Mutex() {
		static std::mutex mutex;
		return mutex;
	}
	static std::vector<SyncedFile>& List() {
		static std::vector<SyncedFile> list;
		return list;
	}
};

extern "C" int fsync(int descriptor) {
	SyncedFiles::Note(descriptor);
	return static_cast<int>(syscall(SYS_fsync, descriptor));
}

#endif
