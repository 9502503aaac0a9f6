#ifndef QX_VFS_HANDLE_H
#define QX_VFS_HANDLE_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class QXVfsZipReader;

// The open file the qx_ functions hand out in place of a stdio file: a host
// file, or a read-only reader on an entry of a mounted archive.
class QXVfsHandle {
public:
	QXVfsHandle() = default;
	QXVfsHandle(const QXVfsHandle&) = delete;
	QXVfsHandle& operator=(const QXVfsHandle&) = delete;
	~QXVfsHandle();

	int Open(const char* path, const char* mode);
	int Reopen(const char* path, const char* mode);
	int OpenTemp();
	int SetHostFile(FILE* file);
	// The host file, which the caller owns and closes from here on, leaving
	// the handle with nothing open; null for an archive entry.
	FILE* TakeHostFile();
	int Close();

	bool IsArchiveEntry() const { return mReader != nullptr; }
	// The length of what is open: an archive entry's, or the host file's
	// as it stands; false when it cannot be told.
	bool GetLength(uint64_t& length);

	int GetChar();
	char* GetLine(char* buffer, int size);
	size_t Read(void* buffer, size_t size, size_t count);
	size_t Write(const void* buffer, size_t size, size_t count);
	int PutChar(int c);
	int PutString(const char* text);
	int PrintV(const char* format, va_list args);
	int Seek(long offset, int origin);
	long Tell();
	int IsAtEnd();
	int HasError();
	void ClearError();
	int Flush();
	int GetDescriptor();
	int SetBuffering(char* buffer, int mode, size_t size);
	int UngetChar(int c);

private:
	FILE* mHostFile = nullptr;
	QXVfsZipReader* mReader = nullptr;
};

#endif
