// QXFileTools::SaveFile and the protocol it keeps with other saves of the
// same file, in this process and in others: a temporary beside the file,
// locked while it is written, swept once its save is gone, then renamed.
#include "qx-util/files/QXFileTools.h"

#include "qx-util/files/QXFileStream.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/qx_functions.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// the longest file name the host takes
constexpr size_t kMaxNameLength = 255;

constexpr char kTemporaryEnd[] = ".saving";

// A save whose fresh temporary a sweep removed makes another. Each loss is
// another save of the file sweeping just then, and with many saves at once
// (several processes) a save loses a few in a row; the bound only keeps a
// save from trying for ever where it never gets its temporary locked.
constexpr int kTemporaryAttempts = 64;

// The end of a temporary name: the saving process and its count of saves.
std::string TemporarySuffix(pid_t owner, uint32_t count) {
	char suffix[48];
	snprintf(suffix, sizeof(suffix), ".%d-%u%s", static_cast<int>(owner), count, kTemporaryEnd);
	return suffix;
}

// How much of a file name its temporaries keep, within the name limit.
size_t KeptNameLength(size_t nameLength, size_t suffixLength) {
	return std::min(nameLength, kMaxNameLength - suffixLength);
}

size_t NameStart(const std::string& path) {
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? 0 : slash + 1;
}

// A name in the target's folder that no other save (of this process or
// another) picks, cut so that it stays within the name limit.
std::string TemporaryNameBeside(const std::string& target) {
	static std::atomic<uint32_t> sSaveCount(0);
	const std::string suffix = TemporarySuffix(getpid(), ++sSaveCount);
	const size_t nameStart = NameStart(target);
	return target.substr(0, nameStart + KeptNameLength(target.size() - nameStart, suffix.size())) + suffix;
}

// Reads the decimal number that ends at `end` in the text, moving `end` to
// its first digit; false when there is none or it is too long to matter.
bool NumberBefore(const std::string& text, size_t& end, uint64_t& value) {
	size_t start = end;
	while (start > 0 && end - start < 12 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
	if (start == end) return false;
	value = 0;
	for (size_t i = start; i < end; ++i) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
	end = start;
	return true;
}

// The process that made `entry` as a save's temporary, and how long the
// saved file's name is in it; 0 when `entry` is no such temporary.
pid_t TemporaryOwner(const std::string& entry, size_t& nameLength) {
	const size_t endLength = strlen(kTemporaryEnd);
	if (entry.size() <= endLength || entry.compare(entry.size() - endLength, endLength, kTemporaryEnd) != 0) return 0;
	size_t start = entry.size() - endLength;
	uint64_t count = 0;
	uint64_t owner = 0;
	if (!NumberBefore(entry, start, count) || start == 0 || entry[--start] != '-') return 0;
	if (!NumberBefore(entry, start, owner) || start == 0 || entry[--start] != '.') return 0;
	if (owner == 0 || owner > INT_MAX || count > UINT32_MAX) return 0;
	// the suffix as a save writes it (no leading zeros)
	const std::string suffix = TemporarySuffix(static_cast<pid_t>(owner), static_cast<uint32_t>(count));
	if (entry.compare(start, std::string::npos, suffix) != 0) return 0;
	nameLength = start;
	return static_cast<pid_t>(owner);
}

// The process that made `entry` as a temporary for a save of the file
// called `name` in the same folder; 0 when `entry` is no such temporary.
pid_t TemporaryOwner(const std::string& entry, const std::string& name) {
	size_t nameLength = 0;
	const pid_t owner = TemporaryOwner(entry, nameLength);
	if (owner == 0) return 0;
	// the name as a save keeps it beside its suffix
	const size_t kept = KeptNameLength(name.size(), entry.size() - nameLength);
	return entry.compare(0, nameLength, name, 0, kept) == 0 ? owner : 0;
}

bool IsGone(pid_t process) {
	return kill(process, 0) != 0 && errno == ESRCH;
}

// An open-file lock on the whole file: it belongs to the open file, not to
// the process, so saves on other threads of this one and in other processes
// see it, whatever their process ids.
bool LockWholeFile(int descriptor, short type, int command) {
	struct flock lock = {};
	lock.l_type = type;
	lock.l_whence = SEEK_SET;
	for (;;) {
		if (fcntl(descriptor, command, &lock) == 0) return true;
		if (errno != EINTR) return false;
	}
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A save writes its temporary under a write lock, held from just after it
// makes the file until the file is renamed. A temporary nobody holds that
// lock on is stale, whatever process made it: a process id says nothing of
// a run in another process namespace or on another machine. Only a file
// system without such locks leaves it to the id. The sweep removes the file
// under a lock of its own, so a save that makes a temporary just then finds
// it gone once it has its lock, and takes another name.
void RemoveIfStale(const std::string& path, pid_t owner) {
	const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
	if (descriptor < 0) return;
	struct stat opened;
	struct stat named;
	bool stale = false;
	if (LockWholeFile(descriptor, F_RDLCK, F_OFD_SETLK)) {
		stale = true;
	} else if (errno != EAGAIN && errno != EACCES) {
		stale = IsGone(owner);
	}
	// still the file read at this name, and still a plain file
	if (stale && fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && lstat(path.c_str(), &named) == 0 &&
		IsSameFile(opened, named)) {
		qx_remove(path.c_str());
	}
	close(descriptor);
}

// The write lock of a save on its temporary, on an open file of its own so
// that closing the stream keeps it until the rename is done.
class TemporaryLock {
public:
	TemporaryLock() = default;
	TemporaryLock(const TemporaryLock&) = delete;
	TemporaryLock& operator=(const TemporaryLock&) = delete;
	~TemporaryLock() { Release(); }

	// False when a sweep removed the file before the lock was had. A file
	// system without such locks saves without one.
	bool Take(int streamDescriptor, const std::string& path) {
		Release();
		if (streamDescriptor < 0) return true;
		mDescriptor = fcntl(streamDescriptor, F_DUPFD_CLOEXEC, 0);
		if (mDescriptor < 0) return true;
		if (!LockWholeFile(mDescriptor, F_WRLCK, F_OFD_SETLKW)) {
			Release();
			return true;
		}
		struct stat opened;
		struct stat named;
		return fstat(mDescriptor, &opened) == 0 && lstat(path.c_str(), &named) == 0 && IsSameFile(opened, named);
	}

	void Release() {
		if (mDescriptor >= 0) close(mDescriptor);
		mDescriptor = -1;
	}

private:
	int mDescriptor = -1;
};

// Saves make their temporaries as plain files; a folder or a link of such
// a name is no save's.
bool IsPlainFile(const std::string& folder, const dirent& entry) {
	if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_REG;
	struct stat info;
	return lstat((folder + entry.d_name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What the saves remember of a folder they read.
struct FolderReading {
	// saves into the folder before it is read again
	size_t savesUntilRead = 0;
	// the temporaries there, by their names
	std::vector<std::string> stale;
};

// A folder is read again after one save for each this many of its entries:
// a save into a folder of many files costs little more than into an empty
// one, and a temporary left after a reading goes a few saves later.
constexpr size_t kEntriesPerSave = 64;

void ReadFolder(const std::string& folder, FolderReading& reading) {
	reading.stale.clear();
	size_t entries = 0;
	// the host's own folder, as the temporary's lock and the rename are: a
	// save never goes into a mounted archive, which is read-only
	if (DIR* listing = opendir(folder.c_str())) {
		while (const dirent* entry = readdir(listing)) {
			++entries;
			size_t nameLength = 0;
			const pid_t owner = TemporaryOwner(entry->d_name, nameLength);
			if (owner == 0 || !IsPlainFile(folder, *entry)) continue;
			reading.stale.push_back(entry->d_name);
		}
		closedir(listing);
	}
	reading.savesUntilRead = entries / kEntriesPerSave;
}

// A save killed while it wrote leaves its temporary behind for ever; a later
// save of the same file removes those no save holds locked any more.
// The temporaries are host files beside a host file, and saves run on worker
// threads, so the folder is read directly rather than through the working
// directory's listing.
void RemoveStaleTemporaries(const std::string& target) {
	// never destroyed: a save on a worker may outlive the statics at exit
	static std::mutex& sLock = *new std::mutex;
	static std::map<std::string, FolderReading>& sFolders = *new std::map<std::string, FolderReading>;
	const size_t nameStart = NameStart(target);
	const std::string folder = nameStart ? target.substr(0, nameStart) : "./";
	const std::string name = target.substr(nameStart);
	const std::lock_guard<std::mutex> lock(sLock);
	FolderReading& reading = sFolders[folder];
	if (reading.savesUntilRead == 0) {
		ReadFolder(folder, reading);
	} else {
		--reading.savesUntilRead;
	}
	std::vector<std::string>& stale = reading.stale;
	stale.erase(std::remove_if(stale.begin(), stale.end(),
					[&](const std::string& entry) {
						const pid_t owner = TemporaryOwner(entry, name);
						if (owner == 0) return false;
						RemoveIfStale(folder + entry, owner);
						return true;
					}),
		stale.end());
}

} // namespace

bool QXFileTools::SaveFile(const char* fileName, const std::function<bool(QXStream& out)>& write) {
	if (!fileName || !*fileName) {
		errno = ENOENT;
		return false;
	}
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	const std::string target = fileSystem.FollowHostLinks(fileName);
	RemoveStaleTemporaries(target);
	std::string temporary;
	TemporaryLock lock;

	bool written = false;
	{
		QXFileStream out;
		// a sweep that took the fresh temporary for a stale one, before it
		// was locked, leaves it to a name of its own
		for (int attempt = 0;; ++attempt) {
			temporary = TemporaryNameBeside(target);
			errno = 0;
			if (!out.Open(temporary.c_str(), QXFileStream::READ_WRITE_NEW)) return false;
			if (lock.Take(out.GetDescriptor(), temporary)) break;
			out.Close();
			if (attempt + 1 == kTemporaryAttempts) {
				errno = EAGAIN;
				return false;
			}
		}
		errno = 0;
		written = write(out);
		int error = errno;
		// The bytes reach the disk before the rename puts them in place: a
		// power loss then leaves the old file or the new one, never the new
		// name over a file the disk has not been given yet (empty or cut).
		// The stream reports its last write only as it closes, so the file
		// is flushed through a descriptor of its own after that.
		const int streamDescriptor = written ? out.GetDescriptor() : -1;
		const int descriptor = streamDescriptor >= 0 ? fcntl(streamDescriptor, F_DUPFD_CLOEXEC, 0) : -1;
		if (streamDescriptor >= 0 && descriptor < 0) {
			written = false;
			if (!error) error = errno;
		}
		// buffered bytes that cannot be written out show up only here
		written = out.Close() && written;
		if (!error) error = errno;
		if (written && descriptor >= 0 && fsync(descriptor) != 0) {
			written = false;
			error = errno;
		}
		if (descriptor >= 0) close(descriptor);
		errno = error;
	}
	// a file made afresh keeps the mode the host gives new files
	if (written && CheckFileExists(target.c_str())) written = fileSystem.CopyHostMode(target.c_str(), temporary.c_str());
	if (written && qx_rename(temporary.c_str(), target.c_str()) == 0) return true;
	const int error = errno;
	qx_remove(temporary.c_str());
	errno = error;
	return false;
}
