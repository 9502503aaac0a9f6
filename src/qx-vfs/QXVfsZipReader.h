#ifndef QX_VFS_ZIP_READER_H
#define QX_VFS_ZIP_READER_H

#include "qx-vfs/QXVfsZipPackage.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// A read-only byte stream over one entry of a mounted archive. Small entries
// are read whole at open; larger ones stream through cached blocks (two for
// a stored entry, the last 32 KiB inflated for a deflated one), and long
// reads of stored entries go straight from the archive to the caller. A
// deflated entry keeps a copy of the inflater every so many bytes, so a
// seek back past the cache inflates again from the nearest copy, never
// from the start.
// The cursor may stand past the end, where reads give nothing, as on a
// host file. Bytes are checked against the recorded CRC-32: at open for
// small entries, and when a read in order from the start reaches the end
// for larger ones.
class QXVfsZipReader {
public:
	static constexpr size_t kBlockSize = 2048;
	static constexpr uint32_t kStoredBlocks = 2;
	static constexpr uint32_t kInflatedBlocks = 16;
	static constexpr size_t kInputBufferSize = 4096;
	static constexpr uint32_t kWholeLimit = 8192;
	static constexpr uint32_t kPushBackLimit = 32;
	// copies of the inflater are this far apart at least, and no more than
	// kMaxCheckpoints are kept (each holds zlib's state and its 32 KiB window)
	static constexpr uint32_t kCheckpointSpacing = 256 * 1024;
	static constexpr uint32_t kMaxCheckpoints = 64;

	// The reader keeps what it needs of the package; the package may go first.
	static QXVfsZipReader* Open(const QXVfsZipPackage& package, const char* path);

	QXVfsZipReader(const QXVfsZipReader&) = delete;
	QXVfsZipReader& operator=(const QXVfsZipReader&) = delete;
	~QXVfsZipReader();

	size_t Read(void* destination, size_t length);
	int Seek(int64_t offset, int origin);
	uint64_t Tell() const { return mCursor; }
	bool AtEnd() const { return mCursor >= mEntry.mUncompressedSize; }
	int UngetChar(int byte);
	void Close();

	uint32_t GetSize() const { return mEntry.mUncompressedSize; }
	bool IsWhole() const { return mWhole; }
	// Bytes inflated since the open, for tests of what seeks cost.
	uint64_t GetInflatedBytes() const { return mInflatedBytes; }

private:
	struct Block {
		int64_t number = -1;
		uint32_t start = 0;
		uint32_t count = 0;
		uint8_t* data = nullptr;
	};

	// The inflater as it stood at a block boundary, and where its input
	// went on from there.
	struct Checkpoint {
		z_stream stream;
		uint32_t compressedRead;
		bool taken;
	};

	// shared with the package; released as soon as the entry is in memory
	std::shared_ptr<const QXVfsZipArchiveFile> mArchiveFile;
	// a copy: an open file stays readable after its folder is remounted
	QXVfsZipFileEntry mEntry;
	uint64_t mDataOffset = 0;
	uint32_t mCompressedRead = 0;
	uint64_t mCursor = 0;
	z_stream mInflater{};
	bool mDeflated = false;
	bool mWhole = false;
	uint8_t* mBuffer = nullptr;
	uint8_t* mInputBuffer = nullptr;
	size_t mInputSize = 0;
	Block mBlocks[kInflatedBlocks];
	uint32_t mBlockCount = kStoredBlocks;
	int64_t mLastInflatedBlock = -1;
	uint64_t mInflatedBytes = 0;
	Checkpoint* mCheckpoints = nullptr;
	uint32_t mCheckpointCount = 0;
	uint32_t mCheckpointSpacing = 0;
	uint8_t mPushBack[kPushBackLimit] = {};
	uint32_t mPushBackCount = 0;
	// the CRC-32 of the bytes read in order from the start, up to mCheckedUpTo
	uint32_t mRunningCrc = 0;
	uint32_t mCheckedUpTo = 0;
	bool mDamaged = false;

	explicit QXVfsZipReader(const QXVfsZipFileEntry& entry) : mEntry(entry) { mEntry.mNext = nullptr; }

	bool OpenAt(std::shared_ptr<const QXVfsZipArchiveFile> archiveFile);
	bool CreateInflater(z_stream& stream);
	size_t Inflate(uint8_t* destination, size_t length, uint8_t* input, size_t inputSize);
	int LoadWhole();
	int InitStreaming();
	Block& BlockAt(uint64_t number) { return mBlocks[number % mBlockCount]; }
	void LoadBlock();
	size_t ReadStoredThrough(uint8_t* destination, size_t length);
	void ResetInflater();
	void StartCheckpoints();
	void TakeCheckpoint(int64_t block);
	void RestoreBefore(int64_t block);
	void EndCheckpoints();
	bool MatchesRecordedCrc(uint32_t crc) const;
	void CheckInOrder(uint32_t at, const uint8_t* bytes, size_t count);
};

#endif
