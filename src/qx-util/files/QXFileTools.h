#ifndef QX_FILE_TOOLS_H
#define QX_FILE_TOOLS_H

#include "qx-util/streams/STLString.h"

#include <functional>

class QXStream;
struct qx_stat_info;

// File and path functions over the virtual file system, so they see mounted
// archives like host folders. Copy and DeleteDirectory change the
// process-wide working directory while they run: main thread only. SaveFile
// runs on any thread (tasks save on workers); it keeps, under its own lock, a
// process-wide record of the folders it saved into, to sweep the temporaries
// that killed saves left there.
class QXFileTools {
public:
	static bool AffirmPath(const char* path);
	static bool GetFileStat(const char* path, qx_stat_info* info);
	static bool CheckFileExists(const char* path);
	static bool CheckPathExists(const char* path);
	static bool Copy(const char* source, const char* destination);
	static bool DeleteDirectory(const char* path, bool deleteFiles, bool recursive);
	static bool DeleteFile(const char* path);
	static bool Rename(const char* oldPath, const char* newPath);
	static STLString GetAbsoluteDirectoryPath(const char* path);
	static STLString GetAbsoluteFilePath(const char* path);
	static STLString GetRelativePath(const char* path);
	static STLString GetWorkingDirectory();
	static bool SetWorkingDirectory(const char* path);
	static bool MountVirtualDirectory(const char* virtualPath, const char* archivePath);
	static STLString StripFileName(const char* path);
	// Saves a file whole or not at all: `write` fills a temporary file beside
	// the target, which then replaces it. The file keeps its permission bits,
	// a symbolic link stays a link (what it names is replaced), folders are
	// made as needed and the temporary name stays within the host's name
	// limit. False, with the old file as it was, when anything fails; errno
	// then says why (0 when the writer failed without a system error).
	// The save protocol lives in QXSaveFile.cpp.
	static bool SaveFile(const char* fileName, const std::function<bool(QXStream& out)>& write);

private:
	static bool CopyDirectory(const char* source, const char* destination);
	static bool CopyFile(const char* source, const char* destination);
};

#endif
