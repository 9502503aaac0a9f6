#include "qx-vfs/QXVfsZipReader.h"

#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/QXZlibMemory.h"
#include "qx-vfs/qx_functions.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr size_t kLocalHeaderSize = 30;

} // namespace

QXVfsZipReader* QXVfsZipReader::Open(const QXVfsZipPackage& package, const char* path) {
	const QXVfsZipFileEntry* entry = package.FindFile(path);
	if (!entry) return nullptr;
	QXVfsZipReader* reader = new QXVfsZipReader(*entry);
	if (!reader->OpenAt(package.GetArchiveFile())) {
		delete reader;
		return nullptr;
	}
	return reader;
}

QXVfsZipReader::~QXVfsZipReader() {
	Close();
}

// Only plain stored and deflated entries are read; anything else, and any
// entry whose data would run past the archive, fails here rather than
// delivering bytes that are not the entry's.
bool QXVfsZipReader::OpenAt(std::shared_ptr<const QXVfsZipArchiveFile> archiveFile) {
	const QXVfsZipFileEntry& entry = mEntry;
	if (entry.mFlags & QXVfsZipFileEntry::kFlagEncrypted) return false;
	if (entry.mCompression != QXVfsZipFileEntry::kStored && entry.mCompression != QXVfsZipFileEntry::kDeflated) return false;
	if (entry.mCompression == QXVfsZipFileEntry::kStored && entry.mCompressedSize != entry.mUncompressedSize) return false;

	mArchiveFile = std::move(archiveFile);
	if (!mArchiveFile) return false;

	uint8_t header[kLocalHeaderSize];
	if (!mArchiveFile->ReadAllAt(entry.mLocalHeaderOffset, header, sizeof header) ||
		QXVfsZipU32(header) != kLocalHeaderSignature) {
		return false;
	}
	mDataOffset = uint64_t{entry.mLocalHeaderOffset} + kLocalHeaderSize + QXVfsZipU16(header + 26) + QXVfsZipU16(header + 28);
	if (mDataOffset + entry.mCompressedSize > mArchiveFile->GetLength()) return false;

	mDeflated = entry.mCompression != QXVfsZipFileEntry::kStored;
	return (entry.mUncompressedSize <= kWholeLimit ? LoadWhole() : InitStreaming()) == 0;
}

bool QXVfsZipReader::CreateInflater(z_stream& stream) {
	// raw deflate data: no zlib header inside zip entries
	return QXZlibMemory::StartInflate(stream, -MAX_WBITS) == Z_OK;
}

size_t QXVfsZipReader::Inflate(uint8_t* destination, size_t length, uint8_t* input, size_t inputSize) {
	mInflater.next_out = destination;
	mInflater.avail_out = static_cast<uInt>(length);
	size_t produced = 0;
	while (produced < length) {
		if (mInflater.avail_in == 0 && mCompressedRead < mEntry.mCompressedSize) {
			const size_t wanted = std::min<size_t>(inputSize, mEntry.mCompressedSize - mCompressedRead);
			const size_t got = mArchiveFile->ReadAt(mDataOffset + mCompressedRead, input, wanted);
			if (got == 0) break;
			mCompressedRead += static_cast<uint32_t>(got);
			mInflater.next_in = input;
			mInflater.avail_in = static_cast<uInt>(got);
		}
		const uInt before = mInflater.avail_out;
		const int status = inflate(&mInflater, Z_SYNC_FLUSH);
		produced += before - mInflater.avail_out;
		mInflatedBytes += before - mInflater.avail_out;
		if (status == Z_DATA_ERROR) {
			QXLogOut::Print("zip entry %s: damaged deflate data\n", mEntry.mName.c_str());
		} else if (status == Z_STREAM_END && mInflater.total_out < mEntry.mUncompressedSize) {
			QXLogOut::Print("zip entry %s: deflate data ends after %lu of %u bytes\n", mEntry.mName.c_str(),
				static_cast<unsigned long>(mInflater.total_out), mEntry.mUncompressedSize);
		}
		if (status != Z_OK) break;
	}
	return produced;
}

int QXVfsZipReader::LoadWhole() {
	const size_t size = mEntry.mUncompressedSize;
	// a short or broken entry keeps its recorded size; what is missing reads as zeros
	mBuffer = static_cast<uint8_t*>(qx_calloc(size ? size : 1, 1));
	if (!mBuffer) return -1;
	if (mDeflated) {
		if (!CreateInflater(mInflater)) return -1;
		uint8_t input[kInputBufferSize];
		Inflate(mBuffer, size, input, sizeof input);
		inflateEnd(&mInflater);
		mDeflated = false;
	} else if (size > 0) {
		mArchiveFile->ReadAt(mDataOffset, mBuffer, size);
	}
	mArchiveFile.reset();
	// damaged data must not pass for the entry's bytes
	if (!MatchesRecordedCrc(static_cast<uint32_t>(crc32(0, mBuffer, static_cast<uInt>(size))))) return -1;
	mWhole = true;
	return 0;
}

bool QXVfsZipReader::MatchesRecordedCrc(uint32_t crc) const {
	if (crc == mEntry.mCrc32) return true;
	QXLogOut::Print("zip entry %s: CRC-32 %08x where the archive records %08x\n", mEntry.mName.c_str(), crc, mEntry.mCrc32);
	return false;
}

// A streamed entry read in order from its start is checked when the read
// reaches its end; bytes read again after a seek or an unget add nothing.
void QXVfsZipReader::CheckInOrder(uint32_t at, const uint8_t* bytes, size_t count) {
	const uint64_t end = uint64_t{at} + count;
	if (at > mCheckedUpTo || end <= mCheckedUpTo) return;
	const uint32_t skip = mCheckedUpTo - at;
	mRunningCrc = static_cast<uint32_t>(crc32(mRunningCrc, bytes + skip, static_cast<uInt>(count - skip)));
	mCheckedUpTo = static_cast<uint32_t>(end);
	if (mCheckedUpTo == mEntry.mUncompressedSize && !MatchesRecordedCrc(mRunningCrc)) mDamaged = true;
}

int QXVfsZipReader::InitStreaming() {
	if (mDeflated) {
		if (!CreateInflater(mInflater)) {
			mDeflated = false;
			return -1;
		}
		mInputSize = std::min<size_t>(mEntry.mCompressedSize, kInputBufferSize);
	}
	// a deflated entry keeps more: a seek back past its blocks inflates again
	mBlockCount = mDeflated ? kInflatedBlocks : kStoredBlocks;
	mBuffer = static_cast<uint8_t*>(qx_malloc(mInputSize + mBlockCount * kBlockSize));
	if (!mBuffer) return -1;
	mInputBuffer = mBuffer;
	for (uint32_t i = 0; i < mBlockCount; ++i) mBlocks[i].data = mBuffer + mInputSize + i * kBlockSize;
	if (mDeflated) StartCheckpoints();
	return 0;
}

// Room for the copies of the inflater, made as the inflater passes each
// spacing: a larger entry spaces them further apart to keep their number.
void QXVfsZipReader::StartCheckpoints() {
	const uint32_t size = mEntry.mUncompressedSize;
	uint64_t spacing = std::max<uint64_t>(kCheckpointSpacing, (uint64_t{size} + kMaxCheckpoints - 1) / kMaxCheckpoints);
	spacing = (spacing + kBlockSize - 1) / kBlockSize * kBlockSize;
	const uint32_t count = size > spacing ? static_cast<uint32_t>((size - 1) / spacing) : 0;
	if (count == 0) return;
	// without room, seeks back inflate from the start, as they did before
	mCheckpoints = static_cast<Checkpoint*>(qx_calloc(count, sizeof(Checkpoint)));
	if (!mCheckpoints) return;
	mCheckpointCount = count;
	mCheckpointSpacing = static_cast<uint32_t>(spacing);
}

// Called with the inflater at the start of the block; keeps a copy when
// the block starts a spacing that has none yet.
void QXVfsZipReader::TakeCheckpoint(int64_t block) {
	const uint64_t at = static_cast<uint64_t>(block) * kBlockSize;
	if (!mCheckpoints || at == 0 || at % mCheckpointSpacing != 0) return;
	const uint64_t index = at / mCheckpointSpacing - 1;
	if (index >= mCheckpointCount || mCheckpoints[index].taken || mInflater.total_out != at) return;
	Checkpoint& checkpoint = mCheckpoints[index];
	// a copy that cannot be made leaves that spacing without one
	if (inflateCopy(&checkpoint.stream, &mInflater) != Z_OK) return;
	checkpoint.compressedRead = mCompressedRead - mInflater.avail_in;
	checkpoint.taken = true;
}

// Sets the inflater to go on from the nearest copy at or before the block,
// or from the start.
void QXVfsZipReader::RestoreBefore(int64_t block) {
	const uint64_t at = static_cast<uint64_t>(block) * kBlockSize;
	uint64_t index = mCheckpoints ? std::min<uint64_t>(at / mCheckpointSpacing, mCheckpointCount) : 0;
	while (index > 0 && !mCheckpoints[index - 1].taken) --index;
	if (index == 0) {
		ResetInflater();
		return;
	}
	Checkpoint& checkpoint = mCheckpoints[index - 1];
	inflateEnd(&mInflater);
	// the copy's input pointed into the shared input buffer: it is read
	// again from where the copy had taken it
	if (inflateCopy(&mInflater, &checkpoint.stream) != Z_OK) {
		if (!CreateInflater(mInflater)) {
			// nothing more can be inflated: reads give nothing from here
			mDamaged = true;
			return;
		}
		mInflater.avail_in = 0;
		mCompressedRead = 0;
		mLastInflatedBlock = -1;
		return;
	}
	mInflater.next_in = nullptr;
	mInflater.avail_in = 0;
	mCompressedRead = checkpoint.compressedRead;
	mLastInflatedBlock = static_cast<int64_t>(index * mCheckpointSpacing / kBlockSize) - 1;
}

void QXVfsZipReader::EndCheckpoints() {
	for (uint32_t i = 0; i < mCheckpointCount; ++i) {
		if (mCheckpoints[i].taken) inflateEnd(&mCheckpoints[i].stream);
	}
	qx_free(mCheckpoints);
	mCheckpoints = nullptr;
	mCheckpointCount = 0;
}

void QXVfsZipReader::ResetInflater() {
	// zlib's state points back at its stream record, so the record is reset
	// in place rather than swapped for a fresh copy
	if (inflateReset(&mInflater) != Z_OK) return;
	mInflater.avail_in = 0;
	mCompressedRead = 0;
	mLastInflatedBlock = -1;
}

// Each block inflated on the way to the cursor's takes its place among the
// cached ones, so they hold the last bytes inflated.
void QXVfsZipReader::LoadBlock() {
	const int64_t number = static_cast<int64_t>(mCursor / kBlockSize);
	Block& block = BlockAt(number);
	if (block.number == number) return;
	const uint32_t size = mEntry.mUncompressedSize;

	if (mDeflated) {
		if (number < mLastInflatedBlock) RestoreBefore(number);
		while (mLastInflatedBlock < number && !mDamaged) {
			const int64_t next = mLastInflatedBlock + 1;
			TakeCheckpoint(next);
			Block& inflated = BlockAt(next);
			inflated.number = next;
			inflated.start = static_cast<uint32_t>(next * kBlockSize);
			inflated.count = static_cast<uint32_t>(Inflate(inflated.data, kBlockSize, mInputBuffer, mInputSize));
			mLastInflatedBlock = next;
			if (inflated.count < kBlockSize && next < number) {
				// the data ended early: every later block is empty, no need to walk them
				block = Block{number, static_cast<uint32_t>(number * kBlockSize), 0, block.data};
				mLastInflatedBlock = number;
			}
			// data that inflates to more than recorded is cut at the recorded size
			inflated.count = inflated.start < size ? std::min<uint32_t>(inflated.count, size - inflated.start) : 0;
		}
		return;
	}
	block.number = number;
	block.start = static_cast<uint32_t>(number * kBlockSize);
	block.count = 0;
	if (block.start >= size) return;
	const size_t wanted = std::min<size_t>(kBlockSize, size - block.start);
	block.count = static_cast<uint32_t>(mArchiveFile->ReadAt(mDataOffset + block.start, block.data, wanted));
}

// A read of a block or more that starts outside the cached blocks has no use
// for them: the bytes go straight to the caller, in one read.
size_t QXVfsZipReader::ReadStoredThrough(uint8_t* destination, size_t length) {
	const uint32_t size = mEntry.mUncompressedSize;
	if (mDeflated || length < kBlockSize || mCursor >= size) return 0;
	const int64_t number = static_cast<int64_t>(mCursor / kBlockSize);
	if (BlockAt(number).number == number) return 0;
	const size_t wanted = std::min<size_t>(length, size - mCursor);
	const size_t got = mArchiveFile->ReadAt(mDataOffset + mCursor, destination, wanted);
	mCursor += got;
	return got;
}

size_t QXVfsZipReader::Read(void* destination, size_t length) {
	uint8_t* out = static_cast<uint8_t*>(destination);
	size_t delivered = 0;
	while (delivered < length && mPushBackCount > 0) {
		out[delivered++] = mPushBack[--mPushBackCount];
		++mCursor;
	}
	// past the end, as at it, there is nothing to read
	if (!mBuffer || mCursor >= mEntry.mUncompressedSize) return delivered;
	if (mWhole) {
		const size_t count = std::min<size_t>(length - delivered, mEntry.mUncompressedSize - mCursor);
		if (count > 0) memcpy(out + delivered, mBuffer + mCursor, count);
		mCursor += count;
		return delivered + count;
	}
	while (delivered < length && !mDamaged) {
		const uint32_t at = static_cast<uint32_t>(mCursor);
		const size_t through = ReadStoredThrough(out + delivered, length - delivered);
		if (through > 0) {
			CheckInOrder(at, out + delivered, through);
			delivered += through;
			// a short read means the archive ends early: nothing more is there
			if (delivered < length && mCursor < mEntry.mUncompressedSize) break;
			continue;
		}
		LoadBlock();
		const Block& block = BlockAt(mCursor / kBlockSize);
		const uint32_t into = at - block.start;
		// a block that could not be inflated again is not the cursor's
		if (block.number != static_cast<int64_t>(mCursor / kBlockSize) || block.count <= into) break;
		const size_t count = std::min<size_t>(block.count - into, length - delivered);
		memcpy(out + delivered, block.data + into, count);
		CheckInOrder(at, out + delivered, count);
		delivered += count;
		mCursor += count;
	}
	// the read that finds the entry damaged, and every later one, gives nothing
	return mDamaged ? 0 : delivered;
}

int QXVfsZipReader::Seek(int64_t offset, int origin) {
	int64_t target = 0;
	int64_t from = 0;
	switch (origin) {
	case SEEK_CUR: from = static_cast<int64_t>(mCursor); break;
	case SEEK_END: from = mEntry.mUncompressedSize; break;
	default: break;
	}
	if (origin == SEEK_SET || origin == SEEK_CUR || origin == SEEK_END) {
		if (__builtin_add_overflow(from, offset, &target)) return -1;
	}
	// as on a host file, the cursor may go past the end but not before the start
	if (target < 0) return -1;
	mCursor = static_cast<uint64_t>(target);
	mPushBackCount = 0;
	return 0;
}

int QXVfsZipReader::UngetChar(int byte) {
	if (mCursor == 0 || mPushBackCount >= kPushBackLimit) return -1;
	--mCursor;
	mPushBack[mPushBackCount++] = static_cast<uint8_t>(byte);
	return 0;
}

void QXVfsZipReader::Close() {
	mArchiveFile.reset();
	if (mDeflated) {
		inflateEnd(&mInflater);
		mDeflated = false;
	}
	EndCheckpoints();
	qx_free(mBuffer);
	mBuffer = nullptr;
	mInputBuffer = nullptr;
	for (Block& block : mBlocks) block = Block{};
	mWhole = false;
}
