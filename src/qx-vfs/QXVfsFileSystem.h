#ifndef QX_VFS_FILE_SYSTEM_H
#define QX_VFS_FILE_SYSTEM_H

#include "qx-vfs/QXVfsMount.h"

#include <cstddef>
#include <string>
#include <vector>

struct qx_mutex;

// The one place where a path becomes a location: the virtual working
// directory, path normalization and the table of mounted archives. Worker
// threads resolve paths while the main thread mounts: one mutex guards the
// working directory and the table, and a lookup hands out the mount itself,
// which lives as long as anyone holds it.
class QXVfsFileSystem {
public:
	static QXVfsFileSystem& Get();

	void Init();
	void Cleanup();

	std::string GetWorkingPath() const;
	int ChangeDir(const char* path);

	std::string GetAbsoluteDirPath(const char* path) const;
	std::string GetAbsoluteFilePath(const char* path) const;
	std::string GetRelativePath(const char* path) const;
	static std::string GetDirectoryPart(const char* path);

	int AffirmPath(const char* path);
	int Mount(const char* virtualPath, const char* archivePath);
	int Remove(const char* path);
	int Rmdir(const char* path);
	int Rename(const char* oldPath, const char* newPath);

	QXVfsMountRef FindMountForPath(const std::string& absolutePath) const;
	bool IsInsideMount(const char* path) const;
	// The next mount point below the folder after `previous` (null: the
	// first); null too once `previous` is no longer mounted.
	QXVfsMountRef FindMountBelow(const std::string& dirPath, const QXVfsMountRef& previous) const;
	// True for a host symbolic link (its last component), whatever it points
	// at; archives hold no links.
	bool IsHostLink(const char* path) const;
	// True when both paths name one host file, through links or hard links
	// alike; paths inside mounts are never host files.
	bool IsSameHostFile(const char* path, const char* otherPath) const;
	// The absolute path of what a host symbolic link finally names (the path
	// itself when it is no link, or lies in a mount): a save writes there and
	// leaves the link a link. A target that does not exist yet still counts.
	std::string FollowHostLinks(const char* path) const;
	// Gives the host file `to` the permission bits of the host file `from`;
	// false when either is no host file.
	bool CopyHostMode(const char* from, const char* to) const;

	static bool IsAbsolute(const char* path);
	static std::string CleanSeparators(const char* path);
	static std::string NormalizeFilePath(const char* path);
	static std::string NormalizeDirPath(const char* path);
	static size_t MatchDirPrefix(const std::string& mountPath, const std::string& path);

	QXVfsFileSystem(const QXVfsFileSystem&) = delete;
	QXVfsFileSystem& operator=(const QXVfsFileSystem&) = delete;

private:
	qx_mutex* mMutex = nullptr;
	std::string mWorkingPath;
	// the newest first
	std::vector<QXVfsMountRef> mMounts;

	QXVfsFileSystem() = default;
	~QXVfsFileSystem();

	void SettleWorkingPath();
	// Both paths made absolute; false when either is missing or lies in a mount.
	bool GetHostPaths(const char* path, const char* otherPath, std::string& absolute, std::string& otherAbsolute) const;
	static bool HoldsPath(const QXVfsMount& mount, const std::string& absolutePath);
	// FindMountForPath with the mutex held.
	const QXVfsMountRef* FindMountLocked(const std::string& absolutePath) const;
};

#endif
