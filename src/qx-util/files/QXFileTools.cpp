#include "qx-util/files/QXFileTools.h"

#include "qx-util/files/QXDirectoryIterator.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/qx_functions.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsDotEntry(const char* name) {
	return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// The tree walks see a link as an entry of the tree and never go through
// it: that would copy or delete whatever it points at, outside the tree.
bool IsLink(const char* path) {
	return QXVfsFileSystem::Get().IsHostLink(path);
}

} // namespace

bool QXFileTools::AffirmPath(const char* path) {
	return qx_ensure_path(path) == 0;
}

bool QXFileTools::GetFileStat(const char* path, qx_stat_info* info) {
	return qx_stat(path, info) == 0;
}

bool QXFileTools::CheckFileExists(const char* path) {
	qx_stat_info info;
	if (!GetFileStat(path, &info)) return false;
	return info.exists && !info.is_dir;
}

bool QXFileTools::CheckPathExists(const char* path) {
	qx_stat_info info;
	if (!GetFileStat(path, &info)) return false;
	return info.exists && info.is_dir;
}

bool QXFileTools::DeleteFile(const char* path) {
	if (!CheckFileExists(path)) return true;
	return qx_remove(path) == 0;
}

bool QXFileTools::Rename(const char* oldPath, const char* newPath) {
	if (!CheckFileExists(oldPath)) return false;
	return qx_rename(oldPath, newPath) == 0;
}

STLString QXFileTools::GetAbsoluteDirectoryPath(const char* path) {
	return STLString(QXVfsFileSystem::Get().GetAbsoluteDirPath(path));
}

STLString QXFileTools::GetAbsoluteFilePath(const char* path) {
	return STLString(QXVfsFileSystem::Get().GetAbsoluteFilePath(path));
}

STLString QXFileTools::GetRelativePath(const char* path) {
	return STLString(QXVfsFileSystem::Get().GetRelativePath(path));
}

STLString QXFileTools::GetWorkingDirectory() {
	return STLString(QXVfsFileSystem::Get().GetWorkingPath());
}

bool QXFileTools::SetWorkingDirectory(const char* path) {
	return qx_chdir(path) == 0;
}

bool QXFileTools::MountVirtualDirectory(const char* virtualPath, const char* archivePath) {
	return QXVfsFileSystem::Get().Mount(virtualPath, archivePath) == 0;
}

STLString QXFileTools::StripFileName(const char* path) {
	return STLString(QXVfsFileSystem::GetDirectoryPart(path));
}

bool QXFileTools::Copy(const char* source, const char* destination) {
	qx_stat_info info;
	if (!GetFileStat(source, &info) || !info.exists) return false;
	return info.is_dir ? CopyDirectory(source, destination) : CopyFile(source, destination);
}

bool QXFileTools::CopyDirectory(const char* source, const char* destination) {
	const STLString destinationDir = GetAbsoluteDirectoryPath(destination);
	// a folder copied into its own subtree would copy its copies for ever
	const STLString sourceDir = GetAbsoluteDirectoryPath(source);
	if (destinationDir.compare(0, sourceDir.size(), sourceDir) == 0) return false;

	const STLString workingDirectory = GetWorkingDirectory();
	// an empty folder copies nothing else, so this is its whole copy
	if (!AffirmPath(destinationDir)) return false;
	// without entering the source, the walk would copy whatever folder we are in
	if (!SetWorkingDirectory(source)) return false;

	bool copied = true;
	QXVfsDirListing* listing = qx_opendir();
	while (copied && qx_readdir(listing)) {
		const char* name = qx_direntry_name(listing);
		if (!name || IsDotEntry(name) || IsLink(name)) continue;
		STLString target = destinationDir;
		target.append(name);
		copied = Copy(name, target);
	}
	qx_closedir(listing);

	SetWorkingDirectory(workingDirectory);
	return copied;
}

bool QXFileTools::CopyFile(const char* source, const char* destination) {
	// Opening the destination truncates it, which would empty the source,
	// whichever name (a link, a hard link) the destination reaches it by.
	if (GetAbsoluteFilePath(source) == GetAbsoluteFilePath(destination)) return false;
	if (QXVfsFileSystem::Get().IsSameHostFile(source, destination)) return false;

	QXFileStream in;
	if (!in.OpenForRead(source)) return false;
	QXFileStream out;
	if (!out.OpenForWrite(destination)) return false;

	const uint32_t length = in.GetLength();
	const uint32_t written = out.WriteStream(in);
	// A full disk or a failing read leaves a short copy, which is no copy;
	// a small file meets the full disk only when its buffer goes out.
	const bool closed = out.Close();
	return closed && written == length && in.AtEnd();
}

bool QXFileTools::DeleteDirectory(const char* path, bool deleteFiles, bool recursive) {
	// nothing there counts as deleted; a file there is no folder to delete
	if (!CheckPathExists(path)) return !CheckFileExists(path);
	if (qx_rmdir(path) == 0) return true;
	if (!deleteFiles && !recursive) return false;
	if (IsLink(path)) return false;

	const STLString workingDirectory = GetWorkingDirectory();
	// Deleting relative names anywhere but inside the folder would empty
	// whatever folder we happen to be in.
	if (!SetWorkingDirectory(path)) return false;

	QXDirectoryIterator iterator;
	if (deleteFiles) {
		iterator.Open();
		while (const char* name = iterator.AdvanceToFile()) {
			// a link to a folder or to nothing is no file to DeleteFile, but
			// it is an entry that keeps the folder from going
			if (IsLink(name)) {
				qx_remove(name);
			} else {
				DeleteFile(name);
			}
		}
	}
	if (recursive) {
		iterator.Open();
		while (const char* name = iterator.AdvanceToDirectory()) {
			if (IsDotEntry(name)) continue;
			DeleteDirectory(name, deleteFiles, recursive);
		}
	}
	iterator.Close();

	SetWorkingDirectory(workingDirectory);
	return qx_rmdir(path) == 0;
}
