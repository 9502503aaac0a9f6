#include "qx-vfs/QXVfsHandle.h"

#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/QXVfsZipReader.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// Failures set errno as the host's would: callers such as Lua's io library
// turn it into the message a script sees.
int FailWith(int error) {
	errno = error;
	return -1;
}

// The host opens a folder for reading and then fails every read; a folder is
// no file, so it is refused at the open as the host refuses it for writing.
FILE* RefuseFolder(FILE* file) {
	struct stat info;
	if (!file || fstat(fileno(file), &info) != 0 || !S_ISDIR(info.st_mode)) return file;
	fclose(file);
	errno = EISDIR;
	return nullptr;
}

// Opening a named pipe waits until another process opens its other end, which
// would freeze the game on a pipe left where a file is expected: like a
// folder, a pipe is no file here.
bool IsPipe(const std::string& path) {
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

} // namespace

QXVfsHandle::~QXVfsHandle() {
	Close();
}

int QXVfsHandle::Open(const char* path, const char* mode) {
	Close();
	if (!path || !mode) return -1;
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	const std::string absolute = fileSystem.GetAbsoluteFilePath(path);
	// held through the reader's open: the mount may be replaced meanwhile
	const QXVfsMountRef mount = fileSystem.FindMountForPath(absolute);
	if (!mount) {
		if (IsPipe(absolute)) return FailWith(ENXIO);
		mHostFile = RefuseFolder(fopen(absolute.c_str(), mode));
		return mHostFile ? 0 : -1;
	}
	// archives are read-only: any other mode fails, with no fallback to the host
	if (mode[0] != 'r') return FailWith(EROFS);
	const std::optional<std::string> inArchive = mount->GetPathInArchive(absolute);
	if (!inArchive) return FailWith(ENOENT);
	mReader = QXVfsZipReader::Open(*mount->mPackage, inArchive->c_str());
	if (!mReader) return FailWith(mount->mPackage->FindFile(inArchive->c_str()) ? EIO : ENOENT);
	return 0;
}

int QXVfsHandle::Reopen(const char* path, const char* mode) {
	if (mReader || !mHostFile || !path || !mode) return Open(path, mode);
	// a host file that is to become a path inside a mount must obey the
	// mount's read-only rules; outside mounts the host reopens it in place
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	const std::string absolute = fileSystem.GetAbsoluteFilePath(path);
	if (fileSystem.FindMountForPath(absolute) || IsPipe(absolute)) return Open(path, mode);
	mHostFile = RefuseFolder(freopen(absolute.c_str(), mode, mHostFile));
	return mHostFile ? 0 : -1;
}

int QXVfsHandle::OpenTemp() {
	Close();
	mHostFile = tmpfile();
	return mHostFile ? 0 : -1;
}

int QXVfsHandle::SetHostFile(FILE* file) {
	const int flushed = Flush();
	delete mReader;
	mReader = nullptr;
	mHostFile = file;
	return flushed;
}

FILE* QXVfsHandle::TakeHostFile() {
	FILE* file = mHostFile;
	mHostFile = nullptr;
	return file;
}

int QXVfsHandle::Close() {
	int result = 0;
	if (mReader) {
		delete mReader;
		mReader = nullptr;
	} else if (mHostFile) {
		result = fclose(mHostFile);
	}
	mHostFile = nullptr;
	return result;
}

int QXVfsHandle::GetChar() {
	if (mReader) {
		unsigned char byte;
		return mReader->Read(&byte, 1) == 1 ? byte : EOF;
	}
	return mHostFile ? fgetc(mHostFile) : EOF;
}

char* QXVfsHandle::GetLine(char* buffer, int size) {
	if (!mReader) return mHostFile ? fgets(buffer, size, mHostFile) : nullptr;
	if (size <= 1) return nullptr;
	int stored = 0;
	while (stored < size - 1) {
		const int c = GetChar();
		// a zero byte ends the line and is dropped
		if (c == EOF || c == 0) break;
		buffer[stored++] = static_cast<char>(c);
		if (c == '\n') break;
	}
	if (stored == 0) return nullptr;
	buffer[stored] = 0;
	return buffer;
}

size_t QXVfsHandle::Read(void* buffer, size_t size, size_t count) {
	if (!mReader) return mHostFile ? fread(buffer, size, count, mHostFile) : 0;
	size_t bytes;
	if (size == 0 || __builtin_mul_overflow(size, count, &bytes)) return 0;
	return mReader->Read(buffer, bytes) / size;
}

size_t QXVfsHandle::Write(const void* buffer, size_t size, size_t count) {
	if (mReader) {
		FailWith(EBADF);
		return 0;
	}
	return mHostFile ? fwrite(buffer, size, count, mHostFile) : 0;
}

int QXVfsHandle::PutChar(int c) {
	if (mReader) return FailWith(EBADF);
	return mHostFile ? fputc(c, mHostFile) : EOF;
}

int QXVfsHandle::PutString(const char* text) {
	if (mReader) return FailWith(EBADF);
	return mHostFile ? fputs(text, mHostFile) : EOF;
}

int QXVfsHandle::PrintV(const char* format, va_list args) {
	if (mReader) return FailWith(EBADF);
	return mHostFile ? vfprintf(mHostFile, format, args) : -1;
}

int QXVfsHandle::Seek(long offset, int origin) {
	if (mReader) return mReader->Seek(offset, origin);
	return mHostFile ? fseek(mHostFile, offset, origin) : -1;
}

long QXVfsHandle::Tell() {
	if (mReader) return mReader->Tell();
	return mHostFile ? ftell(mHostFile) : -1;
}

int QXVfsHandle::IsAtEnd() {
	if (mReader) return mReader->AtEnd() ? 1 : 0;
	return mHostFile ? feof(mHostFile) : 0;
}

int QXVfsHandle::HasError() {
	return mHostFile ? ferror(mHostFile) : 0;
}

void QXVfsHandle::ClearError() {
	if (mHostFile) clearerr(mHostFile);
}

int QXVfsHandle::Flush() {
	if (mReader) return 0;
	// like the host, flushing with no file flushes every output stream
	return fflush(mHostFile);
}

bool QXVfsHandle::GetLength(uint64_t& length) {
	if (mReader) {
		length = mReader->GetSize();
		return true;
	}
	struct stat info;
	if (!mHostFile || fstat(fileno(mHostFile), &info) != 0) return false;
	length = static_cast<uint64_t>(info.st_size);
	return true;
}

int QXVfsHandle::GetDescriptor() {
	return mHostFile ? fileno(mHostFile) : -1;
}

int QXVfsHandle::SetBuffering(char* buffer, int mode, size_t size) {
	if (mHostFile) setvbuf(mHostFile, buffer, mode, size);
	return 0;
}

int QXVfsHandle::UngetChar(int c) {
	// as with the host, giving back EOF fails and changes nothing: callers
	// probe for the end with getc and give back whatever it returned
	if (mReader) return c == EOF ? EOF : mReader->UngetChar(c);
	return mHostFile ? ungetc(c, mHostFile) : EOF;
}
