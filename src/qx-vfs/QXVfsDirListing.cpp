/*
 * Lists the working directory one entry per ReadNext call: Open picks the sources, and ReadNext
 * drains them in turn until it returns false. Inside a mount these are the archive folder's
 * subfolders, then its files; elsewhere the mounts below the path, then the host directory.
 */
#include "qx-vfs/QXVfsDirListing.h"

#include "qx-vfs/QXVfsFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>

QXVfsDirListing::~QXVfsDirListing() {
	Close();
}

// Returns 0 even when no folder could be opened; ReadNext then gets no entries from it.
int QXVfsDirListing::Open() {
	Close();
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	mPath = fileSystem.GetWorkingPath();
	mMount = fileSystem.FindMountForPath(mPath);
	if (mMount) {
		const std::optional<std::string> inArchive = mMount->GetPathInArchive(mPath);
		mArchiveNode = inArchive ? mMount->mPackage->FindDir(inArchive->c_str()) : nullptr;
		if (mArchiveNode) {
			mChildDir = mArchiveNode->mChildDirs;
			mChildFile = mArchiveNode->mChildFiles;
		}
	} else {
		mNextMount = fileSystem.FindMountBelow(mPath, nullptr);
		// the host's working directory equals the virtual one outside mounts
		mHostDir = opendir(".");
	}
	return 0;
}

bool QXVfsDirListing::ReadNext() {
	mEntryName.clear();
	mIsDirectory = false;

	if (mChildDir) {
		mEntryName = mChildDir->mName;
		mIsDirectory = true;
		mChildDir = mChildDir->mNext;
		return true;
	}
	if (mChildFile) {
		mEntryName = mChildFile->mName;
		mChildFile = mChildFile->mNext;
		return true;
	}
	if (mNextMount) {
		mEntryName = mNextMount->mName;
		mIsDirectory = true;
		// The mount just listed marks where the search goes on; if it has been unmounted
		// meanwhile, the result is null and the mount entries end.
		mNextMount = QXVfsFileSystem::Get().FindMountBelow(mPath, mNextMount);
		return true;
	}
	if (mHostDir) {
		if (const dirent* entry = readdir(mHostDir)) {
			mEntryName = entry->d_name;
			mIsDirectory = entry->d_type == DT_DIR;
			if (entry->d_type == DT_UNKNOWN) {
				// some Linux file systems leave the type to a stat
				struct stat info;
				// Links are not followed, so a link to a directory is not reported as one, just as
				// with DT_LNK.
				mIsDirectory = fstatat(dirfd(mHostDir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
			}
			return true;
		}
	}
	return false;
}

const char* QXVfsDirListing::GetEntryName() const {
	// Null before the first ReadNext and once ReadNext has returned false.
	return mEntryName.empty() ? nullptr : mEntryName.c_str();
}

void QXVfsDirListing::Close() {
	if (mHostDir) {
		closedir(mHostDir);
		mHostDir = nullptr;
	}
	mArchiveNode = nullptr;
	mChildDir = nullptr;
	mChildFile = nullptr;
	mMount = nullptr;
	mNextMount = nullptr;
}
