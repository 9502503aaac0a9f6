#ifndef QX_VFS_DIR_LISTING_H
#define QX_VFS_DIR_LISTING_H

#include "qx-vfs/QXVfsMount.h"

#include <dirent.h>

#include <string>

class QXVfsZipDirEntry;
struct QXVfsZipFileEntry;

// A listing of the working directory as it was when opened: a folder of a
// mounted archive, or a host directory together with the mount points below it.
class QXVfsDirListing {
public:
	QXVfsDirListing() = default;
	QXVfsDirListing(const QXVfsDirListing&) = delete;
	QXVfsDirListing& operator=(const QXVfsDirListing&) = delete;
	~QXVfsDirListing();

	int Open();
	bool ReadNext();
	const char* GetEntryName() const;
	bool IsDirectory() const { return mIsDirectory; }
	void Close();

private:
	std::string mPath;
	// keeps the archive's folders walked below alive through a remount
	QXVfsMountRef mMount;
	const QXVfsZipDirEntry* mArchiveNode = nullptr;
	const QXVfsZipDirEntry* mChildDir = nullptr;
	const QXVfsZipFileEntry* mChildFile = nullptr;
	QXVfsMountRef mNextMount;
	std::string mEntryName;
	bool mIsDirectory = false;
	DIR* mHostDir = nullptr;
};

#endif
