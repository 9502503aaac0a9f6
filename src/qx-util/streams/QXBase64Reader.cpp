#include "qx-util/streams/QXBase64Reader.h"

#include <algorithm>
#include <cstring>

QXBase64Reader::QXBase64Reader() :
	mBlock { 0, 0, 0 },
	mBlockIndex(-1),
	mBlockSize(0) {
}

QXBase64Reader::~QXBase64Reader() {
	Close();
}

void QXBase64Reader::Close() {
	ResetPosition();
	mBlockSize = 0;
	mBlockIndex = -1;
}

bool QXBase64Reader::Open(QXStream* target) {
	Close();
	Attach(target);
	return true;
}

uint32_t QXBase64Reader::ReadBytes(void* buffer, uint32_t size) {
	if (!mTarget) return 0;

	uint8_t* destination = static_cast<uint8_t*>(buffer);
	uint32_t copied = 0;
	while (copied < size) {
		const int index = static_cast<int>(mCursor / 3);
		const uint32_t wholeBlocks = (size - copied) / 3;
		if (index != mBlockIndex && mCursor % 3 == 0 && wholeBlocks) {
			bool final = false;
			const uint32_t count = ReadWholeBlocks(index, std::min(wholeBlocks, CHUNK_BLOCKS), destination + copied, final);
			if (count != NOT_SOUGHT) {
				copied += count;
				mCursor += count;
				if (final) break;
				continue;
			}
		}

		if (index != mBlockIndex) {
			mBlockIndex = index;
			// a target that cannot seek is read on from where it is
			SeekBlock(index);
			char characters[4] = { '=', '=', '=', '=' };
			mTarget->ReadBytes(characters, 4);
			mBlockSize = mEncoder.DecodeBlock(characters, mBlock);
		}

		const uint32_t offset = mCursor % 3;
		if (offset < mBlockSize) {
			const uint32_t count = std::min(mBlockSize - offset, size - copied);
			memcpy(destination + copied, mBlock + offset, count);
			copied += count;
			mCursor += count;
		}

		if (mBlockSize < 3) {
			MarkFinal();
			break;
		}
	}
	NoteReadTo(mCursor);
	return copied;
}

int QXBase64Reader::SeekBlock(int index) {
	return mTarget->Seek(mInputBase + 4 * static_cast<uint32_t>(index), SEEK_SET);
}

void QXBase64Reader::MarkFinal() {
	MarkEnd(static_cast<uint32_t>(mBlockIndex) * 3 + mBlockSize);
}

// The bulk form of reading block by block: one seek and one target read for
// many blocks, decoded straight into the destination, leaving the reader and
// its target as the block-by-block path would.
uint32_t QXBase64Reader::ReadWholeBlocks(int index, uint32_t blocks, uint8_t* destination, bool& final) {
	// a seekable target that refuses the move is left to the block path,
	// which reads on from wherever the target stands
	if (SeekBlock(index) != 0 && (mTarget->GetCapabilities() & CAPS_SEEK)) return NOT_SOUGHT;

	char text[CHUNK_BLOCKS * 4];
	const uint32_t got = mTarget->ReadBytes(text, blocks * 4);
	const uint32_t decoded = mEncoder.DecodeWholeBlocks(text, got / 4, destination);
	if (decoded == blocks) {
		mBlockIndex = index + static_cast<int>(blocks) - 1;
		memcpy(mBlock, destination + 3 * (blocks - 1), 3);
		mBlockSize = 3;
		return 3 * blocks;
	}

	// The block after the decoded ones is the final one: it holds padding, or
	// the text ends inside it (missing characters read as '=').
	const uint32_t start = 4 * decoded;
	char characters[4] = { '=', '=', '=', '=' };
	memcpy(characters, text + start, std::min(got - start, 4u));
	mBlockIndex = index + static_cast<int>(decoded);
	mBlockSize = mEncoder.DecodeBlock(characters, mBlock);
	memcpy(destination + start / 4 * 3, mBlock, mBlockSize);
	// read alone, the final block would have left the target just after it
	if (got > start + 4) SeekBlock(mBlockIndex + 1);
	MarkFinal();
	final = true;
	return 3 * decoded + mBlockSize;
}
