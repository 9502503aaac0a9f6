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
	mBuffer = static_cast<uint8_t*>(qx_malloc(mInputSize + 2 * kBlockSize));
	if (!mBuffer) return -1;
	mInputBuffer = mBuffer;
	mBlocks[0].data = mBuffer + mInputSize;
	mBlocks[1].data = mBuffer + mInputSize + kBlockSize;
	return 0;
}

void QXVfsZipReader::ResetInflater() {
	// zlib's state points back at its stream record, so the record is reset
	// in place rather than swapped for a fresh copy
	if (inflateReset(&mInflater) != Z_OK) return;
	mInflater.avail_in = 0;
	mCompressedRead = 0;
	mLastInflatedBlock = -1;
}

void QXVfsZipReader::LoadBlock() {
	const int64_t number = mCursor / kBlockSize;
	Block& block = mBlocks[number % 2];
	if (block.number == number) return;
	block.number = number;
	block.start = static_cast<uint32_t>(number * kBlockSize);
	block.count = 0;
	const uint32_t size = mEntry.mUncompressedSize;

	if (mDeflated) {
		if (number < mLastInflatedBlock) ResetInflater();
		while (mLastInflatedBlock < number) {
			block.count = static_cast<uint32_t>(Inflate(block.data, kBlockSize, mInputBuffer, mInputSize));
			++mLastInflatedBlock;
			if (block.count < kBlockSize && mLastInflatedBlock < number) {
				// the data ended early: every later block is empty, no need to walk them
				block.count = 0;
				mLastInflatedBlock = number;
			}
		}
		// data that inflates to more than recorded is cut at the recorded size
		block.count = block.start < size ? std::min<uint32_t>(block.count, size - block.start) : 0;
		return;
	}
	if (block.start >= size) return;
	const size_t wanted = std::min<size_t>(kBlockSize, size - block.start);
	block.count = static_cast<uint32_t>(mArchiveFile->ReadAt(mDataOffset + block.start, block.data, wanted));
}

// A read of a block or more that starts outside the cached blocks has no use
// for them: the bytes go straight to the caller, in one read.
size_t QXVfsZipReader::ReadStoredThrough(uint8_t* destination, size_t length) {
	const uint32_t size = mEntry.mUncompressedSize;
	if (mDeflated || length < kBlockSize || mCursor >= size) return 0;
	const int64_t number = mCursor / kBlockSize;
	if (mBlocks[number % 2].number == number) return 0;
	const size_t wanted = std::min<size_t>(length, size - mCursor);
	const size_t got = mArchiveFile->ReadAt(mDataOffset + mCursor, destination, wanted);
	mCursor += static_cast<uint32_t>(got);
	return got;
}

size_t QXVfsZipReader::Read(void* destination, size_t length) {
	uint8_t* out = static_cast<uint8_t*>(destination);
	size_t delivered = 0;
	while (delivered < length && mPushBackCount > 0) {
		out[delivered++] = mPushBack[--mPushBackCount];
		++mCursor;
	}
	if (!mBuffer) return delivered;
	if (mWhole) {
		const uint32_t size = mEntry.mUncompressedSize;
		const size_t left = mCursor < size ? size - mCursor : 0;
		const size_t count = std::min(length - delivered, left);
		if (count > 0) memcpy(out + delivered, mBuffer + mCursor, count);
		mCursor += static_cast<uint32_t>(count);
		return delivered + count;
	}
	while (delivered < length && !mDamaged) {
		const uint32_t at = mCursor;
		const size_t through = ReadStoredThrough(out + delivered, length - delivered);
		if (through > 0) {
			CheckInOrder(at, out + delivered, through);
			delivered += through;
			// a short read means the archive ends early: nothing more is there
			if (delivered < length && mCursor < mEntry.mUncompressedSize) break;
			continue;
		}
		LoadBlock();
		const Block& block = mBlocks[(mCursor / kBlockSize) % 2];
		const uint32_t into = mCursor - block.start;
		if (block.count <= into) break;
		const size_t count = std::min<size_t>(block.count - into, length - delivered);
		memcpy(out + delivered, block.data + into, count);
		CheckInOrder(at, out + delivered, count);
		delivered += count;
		mCursor += static_cast<uint32_t>(count);
	}
	// the read that finds the entry damaged, and every later one, gives nothing
	return mDamaged ? 0 : delivered;
}

int QXVfsZipReader::Seek(int64_t offset, int origin) {
	int64_t target = 0;
	switch (origin) {
	case SEEK_SET: target = offset; break;
	case SEEK_CUR: target = int64_t{mCursor} + offset; break;
	case SEEK_END: target = int64_t{mEntry.mUncompressedSize} + offset; break;
	default: break;
	}
	if (target < 0 || target > int64_t{mEntry.mUncompressedSize}) return -1;
	mCursor = static_cast<uint32_t>(target);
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
	qx_free(mBuffer);
	mBuffer = nullptr;
	mInputBuffer = nullptr;
	mBlocks[0] = Block{};
	mBlocks[1] = Block{};
	mWhole = false;
}
