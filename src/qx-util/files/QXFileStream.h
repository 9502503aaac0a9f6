#ifndef QX_FILE_STREAM_H
#define QX_FILE_STREAM_H

#include "qx-util/streams/QXStream.h"

class QXVfsHandle;

// A stream over a file of the virtual file system, so it reads inside
// mounted archives too.
class QXFileStream : public QXStream {
public:
	// the script file stream exposes the same numbers
	static constexpr uint32_t APPEND = 0;
	static constexpr uint32_t READ = 1;
	static constexpr uint32_t READ_WRITE = 2;
	static constexpr uint32_t READ_WRITE_AFFIRM = 3;
	static constexpr uint32_t READ_WRITE_NEW = 4;
	static constexpr uint32_t WRITE = 5;

	QXFileStream();
	~QXFileStream() override;

	bool Open(const char* fileName, uint32_t mode);
	bool OpenForRead(const char* fileName);
	bool OpenForWrite(const char* fileName);
	// false when buffered bytes could not be written out on closing
	bool Close();
	// the host file's descriptor; -1 when closed or inside an archive
	int GetDescriptor();

	void Flush() override;
	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t GetSeekableLength() override;
	bool AtEnd() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t offset) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

	// A stream counts positions in 32 bits, the last value meaning "none":
	// no byte at this position or past it is read or written through it,
	// so nothing lands where its cursor cannot say.
	static constexpr uint32_t REACH = UNKNOWN_LENGTH - 1;

private:
	// the position in the file, asked of it when not counted
	uint64_t Position();
	// How many of size bytes from the position stay within reach; says
	// once for each open when that cuts an access short.
	uint32_t WithinReach(uint64_t position, uint32_t size, const char* access);

	QXVfsHandle* mHandle;
	// the file's own length, which may pass what 32 bits hold
	uint64_t mLength;
	uint32_t mCaps;
	// Asking the file for its position costs a system call, so the stream
	// counts it while it can: not in append mode, where writes land at the
	// end, nor after a short write or a failed seek, until the next seek.
	bool mAppending;
	bool mCursorKnown;
	bool mReachReported;
	uint64_t mCursor;
};

#endif
