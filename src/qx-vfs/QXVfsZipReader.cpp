#include "qx-vfs/QXVfsZipReader.h"

#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/QXZlibMemory.h"
#include "qx-vfs/qx_functions.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr size_t kLocalHeaderSize = 30;

} // namespace

// The copies of the inflater of every reader, against the budgets. Its lock
// guards every reader's copies: a reader over the process budget drops
// another's, which that reader's thread may be about to restore from.
class QXVfsZipCheckpointLedger {
public:
	static QXVfsZipCheckpointLedger& Get() {
		// never destroyed: a reader may close during the process's exit
		static QXVfsZipCheckpointLedger* ledger = new QXVfsZipCheckpointLedger;
		return *ledger;
	}

	std::mutex mMutex;
	std::vector<QXVfsZipReader*> mReaders;
	size_t mBytes = 0;
	size_t mProcessBudget = QXVfsZipReader::kProcessCheckpointBudget;
	size_t mReaderBudget = QXVfsZipReader::kReaderCheckpointBudget;

	// With the lock held: the reader holding the copy whose loss widens a
	// gap the least, its place and that gap; null when no reader holds one.
	QXVfsZipReader* FindLeastUseful(uint32_t& index, uint32_t& gap) const {
		QXVfsZipReader* found = nullptr;
		gap = UINT32_MAX;
		for (QXVfsZipReader* reader : mReaders) {
			if (reader->mCheckpointsTaken == 0) continue;
			uint32_t readerIndex;
			const uint32_t readerGap = reader->FindLeastUseful(readerIndex);
			if (readerGap == 0 || readerGap >= gap) continue;
			found = reader;
			index = readerIndex;
			gap = readerGap;
		}
		return found;
	}
};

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
		const int status = inflate(&mInflater, Z_NO_FLUSH);
		++mInflateCalls;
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

// Room for a copy at each multiple of the spacing inside the entry; the
// copies themselves are made as the inflater passes.
void QXVfsZipReader::StartCheckpoints() {
	const uint32_t size = mEntry.mUncompressedSize;
	const uint32_t count = size > kCheckpointSpacing ? (size - 1) / kCheckpointSpacing : 0;
	if (count == 0) return;
	// without room, seeks back inflate from the start
	mCheckpoints = static_cast<Checkpoint*>(qx_calloc(count, sizeof(Checkpoint)));
	if (!mCheckpoints) return;
	mCheckpointCount = count;
	QXVfsZipCheckpointLedger& ledger = QXVfsZipCheckpointLedger::Get();
	std::lock_guard<std::mutex> hold(ledger.mMutex);
	ledger.mReaders.push_back(this);
}

// The gap between the copies (or the start, or the entry's end) on either
// side of a place, as it is without a copy there.
uint32_t QXVfsZipReader::GapWithout(uint32_t index) const {
	uint32_t before = index;
	while (before > 0 && !mCheckpoints[before - 1].stream) --before;
	uint32_t after = index + 1;
	while (after < mCheckpointCount && !mCheckpoints[after].stream) ++after;
	return after - before + 1;
}

uint32_t QXVfsZipReader::FindLeastUseful(uint32_t& index) const {
	if (mLeastUsefulKnown) {
		index = mLeastUsefulIndex;
		return mLeastUsefulGap;
	}
	// each copy's gap is the distance between its neighbours: one walk
	uint32_t least = 0;
	uint32_t found = 0;
	int64_t previous = -1;
	int64_t current = -1;
	for (uint32_t i = 0; i <= mCheckpointCount; ++i) {
		if (i < mCheckpointCount && !mCheckpoints[i].stream) continue;
		if (current >= 0) {
			const uint32_t gap = static_cast<uint32_t>(static_cast<int64_t>(i) - previous);
			if (least == 0 || gap < least) {
				least = gap;
				found = static_cast<uint32_t>(current);
			}
		}
		previous = current;
		current = i;
	}
	mLeastUsefulKnown = true;
	mLeastUsefulIndex = found;
	mLeastUsefulGap = least;
	index = found;
	return least;
}

void QXVfsZipReader::DropCheckpoint(uint32_t index) {
	Checkpoint& checkpoint = mCheckpoints[index];
	inflateEnd(checkpoint.stream);
	qx_free(checkpoint.stream);
	checkpoint.stream = nullptr;
	--mCheckpointsTaken;
	mLeastUsefulKnown = false;
	QXVfsZipCheckpointLedger::Get().mBytes -= kCheckpointCost;
}

// Called with the inflater at the start of the block; keeps a copy when
// the block starts a spacing that has none, making room within the budgets
// by dropping the least useful copy, unless the new one would be that.
void QXVfsZipReader::TakeCheckpoint(int64_t block) {
	const uint64_t at = static_cast<uint64_t>(block) * kBlockSize;
	if (!mCheckpoints || at == 0 || at % kCheckpointSpacing != 0) return;
	const uint64_t index = at / kCheckpointSpacing - 1;
	if (index >= mCheckpointCount || mInflater.total_out != at) return;
	QXVfsZipCheckpointLedger& ledger = QXVfsZipCheckpointLedger::Get();
	std::lock_guard<std::mutex> hold(ledger.mMutex);
	Checkpoint& checkpoint = mCheckpoints[index];
	if (checkpoint.stream) return;
	const uint32_t gap = GapWithout(static_cast<uint32_t>(index));
	if ((mCheckpointsTaken + 1) * kCheckpointCost > ledger.mReaderBudget) {
		uint32_t least;
		if (FindLeastUseful(least) >= gap) return;
		DropCheckpoint(least);
	}
	if (ledger.mBytes + kCheckpointCost > ledger.mProcessBudget) {
		uint32_t least;
		uint32_t leastGap;
		QXVfsZipReader* owner = ledger.FindLeastUseful(least, leastGap);
		if (!owner || leastGap >= gap) return;
		owner->DropCheckpoint(least);
	}
	// a copy that cannot be made leaves that spacing without one
	z_stream* copy = static_cast<z_stream*>(qx_malloc(sizeof(z_stream)));
	if (!copy) return;
	if (inflateCopy(copy, &mInflater) != Z_OK) {
		qx_free(copy);
		return;
	}
	checkpoint.stream = copy;
	checkpoint.compressedRead = mCompressedRead - mInflater.avail_in;
	++mCheckpointsTaken;
	mLeastUsefulKnown = false;
	ledger.mBytes += kCheckpointCost;
}

int64_t QXVfsZipReader::NearestCheckpointBlock(int64_t block) const {
	const uint64_t at = static_cast<uint64_t>(block) * kBlockSize;
	uint64_t index = mCheckpoints ? std::min<uint64_t>(at / kCheckpointSpacing, mCheckpointCount) : 0;
	QXVfsZipCheckpointLedger& ledger = QXVfsZipCheckpointLedger::Get();
	std::lock_guard<std::mutex> hold(ledger.mMutex);
	while (index > 0 && !mCheckpoints[index - 1].stream) --index;
	return static_cast<int64_t>(index * kCheckpointSpacing / kBlockSize);
}

// Sets the inflater to go on from the nearest copy at or before the block,
// or from the start.
void QXVfsZipReader::RestoreBefore(int64_t block) {
	const uint64_t at = static_cast<uint64_t>(block) * kBlockSize;
	uint64_t index = mCheckpoints ? std::min<uint64_t>(at / kCheckpointSpacing, mCheckpointCount) : 0;
	QXVfsZipCheckpointLedger& ledger = QXVfsZipCheckpointLedger::Get();
	std::unique_lock<std::mutex> hold(ledger.mMutex);
	while (index > 0 && !mCheckpoints[index - 1].stream) --index;
	if (index == 0) {
		hold.unlock();
		ResetInflater();
		return;
	}
	Checkpoint& checkpoint = mCheckpoints[index - 1];
	inflateEnd(&mInflater);
	// the copy's input pointed into the shared input buffer: it is read
	// again from where the copy had taken it
	const bool copied = inflateCopy(&mInflater, checkpoint.stream) == Z_OK;
	const uint32_t compressedRead = checkpoint.compressedRead;
	hold.unlock();
	if (!copied) {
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
	mCompressedRead = compressedRead;
	mLastInflatedBlock = static_cast<int64_t>(index * kCheckpointSpacing / kBlockSize) - 1;
}

void QXVfsZipReader::EndCheckpoints() {
	if (!mCheckpoints) return;
	QXVfsZipCheckpointLedger& ledger = QXVfsZipCheckpointLedger::Get();
	{
		std::lock_guard<std::mutex> hold(ledger.mMutex);
		for (uint32_t i = 0; i < mCheckpointCount; ++i) {
			if (mCheckpoints[i].stream) DropCheckpoint(i);
		}
		ledger.mReaders.erase(std::find(ledger.mReaders.begin(), ledger.mReaders.end(), this));
	}
	qx_free(mCheckpoints);
	mCheckpoints = nullptr;
	mCheckpointCount = 0;
}

uint32_t QXVfsZipReader::GetCheckpointCount() const {
	std::lock_guard<std::mutex> hold(QXVfsZipCheckpointLedger::Get().mMutex);
	return mCheckpointsTaken;
}

size_t QXVfsZipReader::GetCheckpointBytes() {
	QXVfsZipCheckpointLedger& ledger = QXVfsZipCheckpointLedger::Get();
	std::lock_guard<std::mutex> hold(ledger.mMutex);
	return ledger.mBytes;
}

void QXVfsZipReader::SetCheckpointBudgets(size_t process, size_t reader) {
	QXVfsZipCheckpointLedger& ledger = QXVfsZipCheckpointLedger::Get();
	std::lock_guard<std::mutex> hold(ledger.mMutex);
	ledger.mProcessBudget = process ? process : kProcessCheckpointBudget;
	ledger.mReaderBudget = reader ? reader : kReaderCheckpointBudget;
}

void QXVfsZipReader::ResetInflater() {
	// zlib's state points back at its stream record, so the record is reset
	// in place rather than swapped for a fresh copy
	if (inflateReset(&mInflater) != Z_OK) return;
	mInflater.avail_in = 0;
	mCompressedRead = 0;
	mLastInflatedBlock = -1;
}

// Inflates the blocks after the last inflated one up to `last`, in runs of
// several blocks where the cache allows, each block taking its place among
// the cached ones, so they hold the last bytes inflated.
void QXVfsZipReader::InflateRun(int64_t last) {
	const uint32_t size = mEntry.mUncompressedSize;
	const int64_t lastOfEntry = size == 0 ? 0 : static_cast<int64_t>((size - 1) / kBlockSize);
	while (mLastInflatedBlock < last && !mDamaged) {
		const int64_t first = mLastInflatedBlock + 1;
		TakeCheckpoint(first);
		// the run ends at the end of the cache, so its blocks lie side by side
		const int64_t cacheEnd = first + (mBlockCount - first % mBlockCount) - 1;
		const int64_t end = std::min({cacheEnd, std::max(last, first + kRunBlocks - 1), std::max(lastOfEntry, first)});
		const size_t wanted = static_cast<size_t>(end - first + 1) * kBlockSize;
		size_t got = Inflate(BlockAt(first).data, wanted, mInputBuffer, mInputSize);
		for (int64_t number = first; number <= end; ++number) {
			Block& block = BlockAt(number);
			block.number = number;
			block.start = static_cast<uint32_t>(number * kBlockSize);
			const uint32_t count = static_cast<uint32_t>(std::min(got, kBlockSize));
			got -= count;
			// data that inflates to more than recorded is cut at the recorded size
			block.count = block.start < size ? std::min<uint32_t>(count, size - block.start) : 0;
		}
		mLastInflatedBlock = end;
		if (BlockAt(end).count < kBlockSize && end < last) {
			// the data ended early: every later block is empty, no need to walk them
			Block& block = BlockAt(last);
			block = Block{last, static_cast<uint32_t>(last * kBlockSize), 0, block.data};
			mLastInflatedBlock = last;
		}
	}
}

// The cursor's block: from the cache, read from the archive, or inflated
// from the nearest place the inflater can go on from: where it stands, or
// the nearest copy at or before the block.
void QXVfsZipReader::LoadBlock() {
	const int64_t number = static_cast<int64_t>(mCursor / kBlockSize);
	Block& block = BlockAt(number);
	if (block.number == number) return;
	const uint32_t size = mEntry.mUncompressedSize;

	if (mDeflated) {
		if (number <= mLastInflatedBlock || NearestCheckpointBlock(number) > mLastInflatedBlock + 1) {
			RestoreBefore(number);
		}
		InflateRun(number);
		return;
	}
	block.number = number;
	block.start = static_cast<uint32_t>(number * kBlockSize);
	block.count = 0;
	if (block.start >= size) return;
	const size_t wanted = std::min<size_t>(kBlockSize, size - block.start);
	block.count = static_cast<uint32_t>(mArchiveFile->ReadAt(mDataOffset + block.start, block.data, wanted));
}

// A long read from where the inflater stands inflates straight into the
// caller's buffer, in steps that end at the next copy's place; the last
// blocks inflated are kept in the cache as if inflated there.
size_t QXVfsZipReader::InflateThrough(uint8_t* destination, size_t length) {
	const uint32_t size = mEntry.mUncompressedSize;
	const uint64_t front = static_cast<uint64_t>(mLastInflatedBlock + 1) * kBlockSize;
	if (!mDeflated || length < kRunBlocks * kBlockSize || mCursor != front || front >= size ||
		mInflater.total_out != front || BlockAt(mCursor / kBlockSize).number == mLastInflatedBlock + 1) {
		return 0;
	}
	size_t done = 0;
	while (length - done >= kBlockSize && mCursor < size && !mDamaged) {
		TakeCheckpoint(static_cast<int64_t>(mCursor / kBlockSize));
		const uint64_t nextCheckpoint = (mCursor / kCheckpointSpacing + 1) * kCheckpointSpacing;
		// whole blocks, or up to the end of the entry
		size_t step = std::min<uint64_t>((length - done) / kBlockSize * kBlockSize, nextCheckpoint - mCursor);
		step = std::min<uint64_t>(step, size - mCursor);
		const size_t got = Inflate(destination + done, step, mInputBuffer, mInputSize);
		const int64_t firstBlock = static_cast<int64_t>(mCursor / kBlockSize);
		mCursor += got;
		done += got;
		// the cache keeps the last blocks of the step, whole or short
		const int64_t blocks = static_cast<int64_t>((got + kBlockSize - 1) / kBlockSize);
		for (int64_t number = std::max(firstBlock, firstBlock + blocks - mBlockCount); number < firstBlock + blocks; ++number) {
			Block& block = BlockAt(number);
			block.number = number;
			block.start = static_cast<uint32_t>(number * kBlockSize);
			block.count = static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, mCursor - block.start));
			memcpy(block.data, destination + done - (mCursor - block.start), block.count);
		}
		mLastInflatedBlock = firstBlock + blocks - 1;
		if (got < step) break;
	}
	return done;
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
		const size_t inflated = InflateThrough(out + delivered, length - delivered);
		if (inflated > 0) {
			CheckInOrder(at, out + delivered, inflated);
			delivered += inflated;
			continue;
		}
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
