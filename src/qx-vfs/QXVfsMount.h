#ifndef QX_VFS_MOUNT_H
#define QX_VFS_MOUNT_H

#include "qx-vfs/QXVfsZipPackage.h"

#include <memory>
#include <optional>
#include <string>

// A virtual folder backed by a zip archive. Once mounted it does not change;
// whoever found it holds it (QXVfsMountRef), so an unmount on another thread
// lets it go only when the last lookup that uses it is done.
class QXVfsMount {
public:
	std::string mVirtualPath; // absolute, normalized, ends with '/'
	std::string mName;        // last component of the virtual path, reported by listings
	std::unique_ptr<QXVfsZipPackage> mPackage;

	int Init(const std::string& virtualPath);
	int SetArchive(const char* archivePath);

	// The path below the mount point, when the archive has its folder; the
	// empty text is the archive's root.
	std::optional<std::string> GetPathInArchive(const std::string& absolutePath) const;
};

using QXVfsMountRef = std::shared_ptr<const QXVfsMount>;

#endif
