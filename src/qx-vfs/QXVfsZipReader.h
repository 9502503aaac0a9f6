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
// reads go straight to the caller: from the archive for a stored entry,
// inflated in large steps for a deflated one. A deflated entry keeps a
// copy of the inflater every kCheckpointSpacing bytes, so a seek either way
// inflates from the nearest copy at or before its target, never far. The
// copies of all readers share a budget, and each reader has its own: past
// either, the copy whose loss widens a gap the least goes first.
// The cursor may stand past the end, where reads give nothing, as on a
// host file. Bytes are checked against the recorded CRC-32: at open for
// small entries, and when a read in order from the start reaches the end
// for larger ones.
class QXVfsZipReader {
public:
	static constexpr size_t kBlockSize = 2048;
	static constexpr uint32_t kStoredBlocks = 2;
	static constexpr uint32_t kInflatedBlocks = 16;
	static constexpr size_t kInputBufferSize = 16 * 1024;
	static constexpr uint32_t kWholeLimit = 8192;
	static constexpr uint32_t kPushBackLimit = 32;
	// blocks inflated together when a read wants fewer, so inflate works
	// in long runs; a run never crosses the end of the cache
	static constexpr uint32_t kRunBlocks = 4;
	// a copy of the inflater where the inflater passes each multiple of
	// this (a multiple of the cache, so no run crosses one)
	static constexpr uint32_t kCheckpointSpacing = 64 * 1024;
	// what one copy takes: zlib's state and its 32 KiB window
	static constexpr size_t kCheckpointCost = 40 * 1024;
	static constexpr size_t kProcessCheckpointBudget = 64 * 1024 * 1024;
	static constexpr size_t kReaderCheckpointBudget = 16 * 1024 * 1024;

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
	// Calls into zlib's inflate since the open, for tests of the step a long
	// read inflates in.
	uint64_t GetInflateCalls() const { return mInflateCalls; }
	// The copies of the inflater this reader keeps, and what the copies of
	// every reader take, for tests of the budgets.
	uint32_t GetCheckpointCount() const;
	static size_t GetCheckpointBytes();
	// Budgets other than the standing ones, for tests; zeros restore those.
	static void SetCheckpointBudgets(size_t process, size_t reader);

private:
	struct Block {
		int64_t number = -1;
		uint32_t start = 0;
		uint32_t count = 0;
		uint8_t* data = nullptr;
	};

	// The inflater as it stood at a multiple of the spacing, and where its
	// input went on from there; no stream when there is no copy there.
	// Guarded by the budgets' lock: another reader's thread may drop it.
	struct Checkpoint {
		z_stream* stream;
		uint32_t compressedRead;
	};
	friend class QXVfsZipCheckpointLedger;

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
	uint64_t mInflateCalls = 0;
	// one place for each multiple of the spacing inside the entry
	Checkpoint* mCheckpoints = nullptr;
	uint32_t mCheckpointCount = 0;
	uint32_t mCheckpointsTaken = 0;
	// what FindLeastUseful found, until the copies change
	mutable bool mLeastUsefulKnown = false;
	mutable uint32_t mLeastUsefulIndex = 0;
	mutable uint32_t mLeastUsefulGap = 0;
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
	void InflateRun(int64_t last);
	size_t ReadStoredThrough(uint8_t* destination, size_t length);
	size_t InflateThrough(uint8_t* destination, size_t length);
	void ResetInflater();
	void StartCheckpoints();
	void TakeCheckpoint(int64_t block);
	// The block of the nearest copy at or before the block (0: the start).
	int64_t NearestCheckpointBlock(int64_t block) const;
	void RestoreBefore(int64_t block);
	void EndCheckpoints();
	// With the budgets' lock held: the copy whose loss widens a gap the
	// least, and the width of the gap its loss leaves (0: no copy).
	uint32_t FindLeastUseful(uint32_t& index) const;
	uint32_t GapWithout(uint32_t index) const;
	void DropCheckpoint(uint32_t index);
	bool MatchesRecordedCrc(uint32_t crc) const;
	void CheckInOrder(uint32_t at, const uint8_t* bytes, size_t count);
};

#endif
