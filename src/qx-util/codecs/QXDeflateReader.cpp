/*
 * Inflates compressed data on demand and serves reads from two cached blocks. ReadBytes turns the
 * cursor into a block index, MakeAvailable finds or produces that block, and InflateInto feeds the
 * inflater from the target. The inflater only moves forward, so a block other than the cached ones
 * or the next one means starting over. The first failure's status is kept until Close clears it.
 */
#include "qx-util/codecs/QXDeflateReader.h"

#include "qx-vfs/QXLogOut.h"
#include "qx-util/codecs/QXZip.h"
#include "qx-vfs/QXZlibMemory.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t INPUT_SIZE = 2048;

} // namespace

QXDeflateReader::QXDeflateReader() :
	mInflaterLive(false),
	mWindowBits(-15),
	mInput(nullptr),
	mCache(nullptr),
	mCacheSize(0),
	mNextBlock(0),
	mInputDone(false),
	mInflaterDone(false),
	mError(0) {
	memset(&mInflater, 0, sizeof(mInflater));
	for (Block& block : mBlocks) block = Block { -1, 0, 0, nullptr };
}

QXDeflateReader::~QXDeflateReader() {
	Close();
}

void QXDeflateReader::SetWindowBits(int windowBits) {
	mWindowBits = windowBits;
}

bool QXDeflateReader::StartInflater() {
	mInflaterLive = QXZlibMemory::StartInflate(mInflater, mWindowBits) == Z_OK;
	mNextBlock = 0;
	mInputDone = false;
	// An inflater that did not start counts as done, which keeps InflateInto from calling inflate
	// on it.
	mInflaterDone = !mInflaterLive;
	return mInflaterLive;
}

bool QXDeflateReader::Open(QXStream* target) {
	Close();
	if (!target) return false;
	if (!StartInflater()) return false;

	mInput = static_cast<uint8_t*>(qx_malloc(INPUT_SIZE));
	mCache = static_cast<uint8_t*>(qx_malloc(2 * BLOCK_SIZE));
	if (!mInput || !mCache) {
		// The inflater is already live here, so Close has to end it as well as free whichever
		// buffer was had.
		Close();
		return false;
	}
	Attach(target);
	mCacheSize = 2 * BLOCK_SIZE;
	// Index -1 matches no request, so the first read of either record has to inflate.
	for (int i = 0; i < 2; ++i) mBlocks[i] = Block { -1, 0, 0, mCache + i * BLOCK_SIZE };
	return true;
}

void QXDeflateReader::Close() {
	if (mInflaterLive) inflateEnd(&mInflater);
	mInflaterLive = false;
	memset(&mInflater, 0, sizeof(mInflater));
	qx_free(mInput);
	qx_free(mCache);
	mInput = nullptr;
	mCache = nullptr;
	mCacheSize = 0;
	for (Block& block : mBlocks) block = Block { -1, 0, 0, nullptr };
	ResetPosition();
	mNextBlock = 0;
	mInputDone = false;
	mInflaterDone = false;
	mError = 0;
}

bool QXDeflateReader::Restart() {
	if (mInflaterLive) inflateEnd(&mInflater);
	mInflaterLive = false;
	if (!StartInflater()) {
		Fail(Z_MEM_ERROR);
		return false;
	}
	// The new inflater needs the compressed data from its beginning, wherever the target was left.
	mTarget->Seek(mInputBase, SEEK_SET);
	return true;
}

void QXDeflateReader::Fail(int status) {
	mInflaterDone = true;
	if (!mError) mError = status;
	if (mReportErrors) QXLogOut::Print("%s\n", QXZip::ErrorText(status));
}

void QXDeflateReader::InflateInto(Block& block, int index) {
	block.index = index;
	block.start = static_cast<uint32_t>(index) * BLOCK_SIZE;
	block.size = 0;
	// Past a known end the block stays empty, and the inflater is not touched.
	if (mEndKnown && block.start >= mEnd) return;

	mInflater.next_out = block.data;
	mInflater.avail_out = BLOCK_SIZE;
	while (mInflater.avail_out > 0 && !mInflaterDone) {
		if (mInflater.avail_in == 0 && !mInputDone) {
			const uint32_t count = mTarget->ReadBytes(mInput, INPUT_SIZE);
			if (count == 0) {
				mInputDone = true;
			} else {
				mInflater.next_in = mInput;
				mInflater.avail_in = count;
			}
		}

		// Called even when no input is left: zlib may still hold output, and only a call that
		// makes no progress shows that the data was cut short.
		const int status = inflate(&mInflater, Z_SYNC_FLUSH);
		if (status == Z_STREAM_END) {
			mInflaterDone = true;
		} else if (status == Z_BUF_ERROR) {
			// no progress with room to spare: the input ran out before the
			// compressed data ended, which is not a clean end of stream
			Fail(Z_DATA_ERROR);
		} else if (status != Z_OK) {
			// No dictionary is ever supplied here, so data that asks for one is treated as
			// corrupt.
			Fail(status == Z_NEED_DICT ? Z_DATA_ERROR : status);
		}
	}

	block.size = BLOCK_SIZE - mInflater.avail_out;
	mNextBlock = index + 1;
	// A short block fixes the end of the data: block 2 with 100 bytes puts it at 4096 + 100 =
	// 4196. Data of exactly 4096 bytes fills blocks 0 and 1, and its end is found when block 2
	// comes out empty.
	if (block.size < BLOCK_SIZE) MarkEnd(block.start + block.size);
}

void QXDeflateReader::MakeAvailable(int index) {
	// Even blocks live in record 0 and odd ones in record 1, so two neighbours can be held
	// together.
	Block& block = mBlocks[index % 2];
	if (block.index == index) return;

	const uint32_t start = static_cast<uint32_t>(index) * BLOCK_SIZE;
	if (mEndKnown && start >= mEnd) {
		block = Block { index, start, 0, block.data };
		return;
	}

	if (mNextBlock != index) {
		if (!Restart()) {
			block = Block { index, start, 0, block.data };
			return;
		}
		// going forward, the skipped blocks pass through the other record and
		// leave it holding the block just before; going back they must not
		// disturb it
		Block& other = mBlocks[(index + 1) % 2];
		// Asked for block 5 with 0 and 1 cached, blocks 0 to 4 pass through record 0, which ends
		// up holding 4. Asked for block 3 with 6 and 7 cached, the skipped blocks go through
		// record 1 and 6 survives.
		Block& scratch = (index > other.index) ? other : block;
		for (int skipped = 0; skipped < index; ++skipped) {
			InflateInto(scratch, skipped);
		}
	}
	InflateInto(block, index);
}

uint32_t QXDeflateReader::ReadBytes(void* buffer, uint32_t size) {
	if (!mTarget || size == 0) return 0;

	uint8_t* destination = static_cast<uint8_t*>(buffer);
	uint32_t copied = 0;
	while (copied < size) {
		const int index = static_cast<int>(mCursor / BLOCK_SIZE);
		MakeAvailable(index);
		// Checked after MakeAvailable, since inflating the block may be what reveals the end. A
		// cursor beyond it is pulled back.
		if (mEndKnown && mCursor >= mEnd) {
			mCursor = mEnd;
			break;
		}

		const Block& block = mBlocks[index % 2];
		const uint32_t offset = mCursor - block.start;
		// The comparison keeps the unsigned subtraction from wrapping when the offset lies past
		// the block's bytes.
		const uint32_t count = std::min(block.size > offset ? block.size - offset : 0, size - copied);
		if (count == 0) break;
		memcpy(destination + copied, block.data + offset, count);
		copied += count;
		mCursor += count;
	}
	NoteReadTo(mCursor);
	return copied;
}
