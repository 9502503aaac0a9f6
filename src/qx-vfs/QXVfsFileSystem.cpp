#include "qx-vfs/QXVfsFileSystem.h"

#include "qx-base/QXAssert.h"
#include "qx-vfs/qx_functions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

bool IsSeparator(char c) {
	return c == '/' || c == '\\';
}

std::string EndWithSlash(std::string path) {
	if (path.empty() || path.back() != '/') path += '/';
	return path;
}

// Holds the file system's mutex for one scope; a file system that is not
// initialised yet has no mutex and nothing to lock.
class FileSystemLock {
public:
	explicit FileSystemLock(qx_mutex* mutex) : mMutex(mutex) {
		if (mMutex) qx_mutex_lock(mMutex);
	}
	~FileSystemLock() {
		if (mMutex) qx_mutex_unlock(mMutex);
	}
	FileSystemLock(const FileSystemLock&) = delete;
	FileSystemLock& operator=(const FileSystemLock&) = delete;

private:
	qx_mutex* mMutex;
};

// Nothing is written into an archive; errno says so as a read-only host
// mount would, for callers that turn it into a message.
int RefuseReadOnly() {
	errno = EROFS;
	return -1;
}

} // namespace

QXVfsFileSystem& QXVfsFileSystem::Get() {
	static QXVfsFileSystem instance;
	return instance;
}

QXVfsFileSystem::~QXVfsFileSystem() {
	Cleanup();
}

void QXVfsFileSystem::Init() {
	if (!mMutex) mMutex = qx_mutex_new();
	char buffer[1024];
	const char* result = getcwd(buffer, sizeof buffer);
	QX_ASSERT(result);
	mWorkingPath = NormalizeDirPath(result);
}

void QXVfsFileSystem::Cleanup() {
	std::vector<QXVfsMountRef> unmounted;
	{
		FileSystemLock lock(mMutex);
		unmounted.swap(mMounts);
	}
	unmounted.clear();
	if (mMutex) {
		qx_mutex_free(mMutex);
		mMutex = nullptr;
	}
}

std::string QXVfsFileSystem::GetWorkingPath() const {
	FileSystemLock lock(mMutex);
	return mWorkingPath;
}

// A null path is refused like the host refuses it, rather than read as the root.
int QXVfsFileSystem::ChangeDir(const char* path) {
	if (!path) return -1;
	// made absolute before locking: the mutex is not recursive
	const std::string dir = GetAbsoluteDirPath(path);
	FileSystemLock lock(mMutex);
	bool changed;
	if (const QXVfsMountRef* mount = FindMountLocked(dir)) {
		// inside an archive the host's working directory stays where it was
		changed = (*mount)->GetPathInArchive(dir).has_value();
		if (!changed) errno = ENOENT;
	} else {
		changed = chdir(dir.c_str()) == 0;
	}
	if (!changed) return -1;
	mWorkingPath = dir;
	return 0;
}

// Linux has no drive letters: x:y is a name relative to the working
// directory, and so goes through the mount lookup like any other.
bool QXVfsFileSystem::IsAbsolute(const char* path) {
	return path && IsSeparator(path[0]);
}

std::string QXVfsFileSystem::GetAbsoluteDirPath(const char* path) const {
	return EndWithSlash(GetAbsoluteFilePath(path));
}

std::string QXVfsFileSystem::GetAbsoluteFilePath(const char* path) const {
	if (!path) return "/";
	if (IsAbsolute(path)) return NormalizeFilePath(path);
	return NormalizeFilePath((GetWorkingPath() + path).c_str());
}

std::string QXVfsFileSystem::GetRelativePath(const char* path) const {
	const std::string absolute = GetAbsoluteFilePath(path);
	const std::string working = GetWorkingPath();
	const size_t shared = MatchDirPrefix(working, absolute);
	if (shared == 0) return CleanSeparators(path ? path : "");
	std::string result;
	for (size_t i = shared; i < working.size(); ++i) {
		if (working[i] == '/') result += "../";
	}
	if (shared < absolute.size()) result.append(absolute, shared, std::string::npos);
	return result;
}

std::string QXVfsFileSystem::GetDirectoryPart(const char* path) {
	std::string clean = CleanSeparators(path);
	const size_t slash = clean.rfind('/');
	if (slash == std::string::npos) return std::string();
	clean.resize(slash + 1);
	return clean;
}

int QXVfsFileSystem::AffirmPath(const char* path) {
	if (!path) return -1;
	std::string dir = GetAbsoluteDirPath(path);
	if (FindMountForPath(dir)) return RefuseReadOnly();
	if (dir.size() >= 1024) {
		errno = ENAMETOOLONG;
		return -1;
	}

	// the path is absolute: the walk starts after its leading '/'
	for (size_t position = 1; position < dir.size(); ++position) {
		if (dir[position] != '/') continue;
		dir[position] = 0;
		const int made = mkdir(dir.c_str(), 0775);
		dir[position] = '/';
		if (made != 0 && errno != EEXIST) return -1;
	}
	return 0;
}

int QXVfsFileSystem::Mount(const char* virtualPath, const char* archivePath) {
	if (!virtualPath) return -1;
	const std::string dir = GetAbsoluteDirPath(virtualPath);

	// the archive's directory is read before the table is locked: lookups
	// on other threads go on meanwhile
	int result = 0;
	std::shared_ptr<QXVfsMount> added;
	if (archivePath) {
		added = std::make_shared<QXVfsMount>();
		added->Init(dir);
		if (added->SetArchive(GetAbsoluteFilePath(archivePath).c_str()) != 0) {
			added.reset();
			result = -1;
		}
	}

	// what leaves the table is let go after the lock, by its last holder
	std::vector<QXVfsMountRef> removed;
	bool workingMountRemoved = false;
	{
		FileSystemLock lock(mMutex);
		// before Init there is no working directory to keep in step
		const QXVfsMountRef* working = mWorkingPath.empty() ? nullptr : FindMountLocked(mWorkingPath);
		const QXVfsMount* workingMount = working ? working->get() : nullptr;
		for (auto mount = mMounts.begin(); mount != mMounts.end();) {
			const std::string& path = (*mount)->mVirtualPath;
			if (QXVfsSameNameNoCase(path.data(), path.size(), dir.data(), dir.size())) {
				workingMountRemoved = workingMountRemoved || mount->get() == workingMount;
				removed.push_back(std::move(*mount));
				mount = mMounts.erase(mount);
			} else {
				++mount;
			}
		}
		if (added) mMounts.insert(mMounts.begin(), std::move(added));
	}
	if (workingMountRemoved) SettleWorkingPath();
	return result;
}

// The working directory lay in a mount that is gone or replaced. It moves to
// the nearest folder on its own path that still exists, itself first (a host
// folder the mount hid, or the same folder in the new archive), then each
// parent up to the root, entered as ChangeDir enters it so that the host's
// working directory follows again outside mounts.
void QXVfsFileSystem::SettleWorkingPath() {
	std::string dir = GetWorkingPath();
	while (ChangeDir(dir.c_str()) != 0 && dir != "/") dir = NormalizeDirPath((dir + "..").c_str());
}

int QXVfsFileSystem::Remove(const char* path) {
	if (!path) return -1;
	const std::string absolute = GetAbsoluteFilePath(path);
	if (FindMountForPath(absolute)) return RefuseReadOnly();
	return remove(absolute.c_str());
}

int QXVfsFileSystem::Rmdir(const char* path) {
	if (!path) return -1;
	const std::string absolute = GetAbsoluteFilePath(path);
	if (FindMountForPath(absolute)) return RefuseReadOnly();
	return rmdir(absolute.c_str());
}

int QXVfsFileSystem::Rename(const char* oldPath, const char* newPath) {
	if (!oldPath || !newPath) return -1;
	const std::string from = GetAbsoluteFilePath(oldPath);
	const std::string to = GetAbsoluteFilePath(newPath);
	if (FindMountForPath(from) || FindMountForPath(to)) return RefuseReadOnly();
	return rename(from.c_str(), to.c_str());
}

bool QXVfsFileSystem::HoldsPath(const QXVfsMount& mount, const std::string& absolutePath) {
	return MatchDirPrefix(mount.mVirtualPath, absolutePath) == mount.mVirtualPath.size();
}

const QXVfsMountRef* QXVfsFileSystem::FindMountLocked(const std::string& absolutePath) const {
	const QXVfsMountRef* best = nullptr;
	for (const QXVfsMountRef& mount : mMounts) {
		if (!HoldsPath(*mount, absolutePath)) continue;
		if (!best || mount->mVirtualPath.size() > (*best)->mVirtualPath.size()) best = &mount;
	}
	return best;
}

QXVfsMountRef QXVfsFileSystem::FindMountForPath(const std::string& absolutePath) const {
	FileSystemLock lock(mMutex);
	const QXVfsMountRef* mount = FindMountLocked(absolutePath);
	return mount ? *mount : nullptr;
}

bool QXVfsFileSystem::IsInsideMount(const char* path) const {
	return FindMountForPath(GetAbsoluteFilePath(path)) != nullptr;
}

QXVfsMountRef QXVfsFileSystem::FindMountBelow(const std::string& dirPath, const QXVfsMountRef& previous) const {
	FileSystemLock lock(mMutex);
	auto mount = mMounts.begin();
	if (previous) {
		mount = std::find(mMounts.begin(), mMounts.end(), previous);
		if (mount == mMounts.end()) return nullptr;
		++mount;
	}
	for (; mount != mMounts.end(); ++mount) {
		const std::string& path = (*mount)->mVirtualPath;
		if (path.size() > dirPath.size() && MatchDirPrefix(path, dirPath) == dirPath.size()) return *mount;
	}
	return nullptr;
}

bool QXVfsFileSystem::IsHostLink(const char* path) const {
	if (!path) return false;
	std::string absolute = GetAbsoluteFilePath(path);
	if (FindMountForPath(absolute)) return false;
	// with its trailing '/' the host would answer for what the link points at
	if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
	struct stat info;
	return lstat(absolute.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool QXVfsFileSystem::GetHostPaths(const char* path, const char* otherPath, std::string& absolute, std::string& otherAbsolute) const {
	if (!path || !otherPath) return false;
	absolute = GetAbsoluteFilePath(path);
	otherAbsolute = GetAbsoluteFilePath(otherPath);
	return !FindMountForPath(absolute) && !FindMountForPath(otherAbsolute);
}

bool QXVfsFileSystem::IsSameHostFile(const char* path, const char* otherPath) const {
	std::string absolute;
	std::string otherAbsolute;
	if (!GetHostPaths(path, otherPath, absolute, otherAbsolute)) return false;
	struct stat info;
	struct stat otherInfo;
	return stat(absolute.c_str(), &info) == 0 && stat(otherAbsolute.c_str(), &otherInfo) == 0 &&
		info.st_dev == otherInfo.st_dev && info.st_ino == otherInfo.st_ino;
}

std::string QXVfsFileSystem::FollowHostLinks(const char* path) const {
	std::string absolute = GetAbsoluteFilePath(path);
	// as many links as the host itself follows before it calls it a loop
	const int maxLinks = 40;
	for (int followed = 0; followed < maxLinks; ++followed) {
		if (FindMountForPath(absolute)) break;
		struct stat info;
		if (lstat(absolute.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
		std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
		const ssize_t length = readlink(absolute.c_str(), &target[0], target.size());
		// a link changed under us (or empty): keep the path as it stands
		if (length <= 0 || static_cast<size_t>(length) >= target.size()) break;
		target.resize(static_cast<size_t>(length));
		absolute = IsAbsolute(target.c_str()) ? NormalizeFilePath(target.c_str())
											   : NormalizeFilePath((GetDirectoryPart(absolute.c_str()) + target).c_str());
	}
	return absolute;
}

bool QXVfsFileSystem::CopyHostMode(const char* from, const char* to) const {
	std::string source;
	std::string destination;
	if (!GetHostPaths(from, to, source, destination)) return false;
	struct stat info;
	if (stat(source.c_str(), &info) != 0) return false;
	return chmod(destination.c_str(), info.st_mode & 07777) == 0;
}

std::string QXVfsFileSystem::CleanSeparators(const char* path) {
	std::string clean;
	if (!path) return clean;
	bool inRun = false;
	for (const char* c = path; *c; ++c) {
		if (IsSeparator(*c)) {
			if (!inRun) clean += '/';
			inRun = true;
		} else {
			clean += *c;
			inRun = false;
		}
	}
	return clean;
}

std::string QXVfsFileSystem::NormalizeFilePath(const char* path) {
	const std::string clean = CleanSeparators(path);
	// the root, or a drive such as C:/, is never removed by ".."
	const size_t firstSlash = clean.find('/');
	const size_t base = firstSlash == std::string::npos ? 0 : firstSlash + 1;
	std::string result = clean.substr(0, base);

	for (size_t position = base; position < clean.size();) {
		const size_t slash = clean.find('/', position);
		const size_t end = slash == std::string::npos ? clean.size() : slash;
		const size_t length = end - position;
		if (length == 2 && clean[position] == '.' && clean[position + 1] == '.') {
			if (result.size() > base) {
				result.pop_back();
				const size_t previous = result.rfind('/');
				result.resize(previous == std::string::npos || previous + 1 < base ? base : previous + 1);
			}
		} else if (!(length == 1 && clean[position] == '.')) {
			result.append(clean, position, slash == std::string::npos ? length : length + 1);
		}
		if (slash == std::string::npos) break;
		position = slash + 1;
	}
	return result;
}

std::string QXVfsFileSystem::NormalizeDirPath(const char* path) {
	return EndWithSlash(NormalizeFilePath(path));
}

size_t QXVfsFileSystem::MatchDirPrefix(const std::string& mountPath, const std::string& path) {
	size_t matched = 0;
	for (size_t i = 0; i < mountPath.size(); ++i) {
		if (i == path.size()) {
			if (mountPath[i] == '/') matched = i + 1;
			break;
		}
		if (QXVfsLowerAscii(mountPath[i]) != QXVfsLowerAscii(path[i])) break;
		if (mountPath[i] == '/') matched = i + 1;
	}
	return matched;
}
