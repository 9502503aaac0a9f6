/*
 * Decodes base64 text from another stream as it is read, four characters to at most three bytes.
 * ReadBytes turns the cursor, which counts decoded bytes, into a block number and keeps the last
 * decoded block, so small consecutive reads need not decode it again. The end is learned only when
 * a block yields fewer than three bytes.
 */
#include "qx-util/QXBase64Reader.h"

#include <algorithm>
#include <cstring>

QXBase64Reader::QXBase64Reader() :
	mTarget(nullptr),
	mInputBase(0),
	mCursor(0),
	mEnd(0),
	mEndKnown(false),
	mHighest(0),
	mBlock { 0, 0, 0 },
	mBlockIndex(-1),
	mBlockSize(0) {
}

QXBase64Reader::~QXBase64Reader() {
	Close();
}

uint32_t QXBase64Reader::GetCapabilities() {
	return mTarget ? (CAPS_READ | CAPS_SEEK) : 0;
}

uint32_t QXBase64Reader::GetCursor() {
	return mCursor;
}

// Until the end is known, this is just the furthest position a read has reached.
uint32_t QXBase64Reader::GetLength() {
	return std::max(mEnd, mHighest);
}

bool QXBase64Reader::AtEnd() {
	return mEndKnown && mCursor >= mEnd;
}

int QXBase64Reader::SetCursor(uint32_t offset) {
	mCursor = offset;
	return 0;
}

void QXBase64Reader::Close() {
	mTarget = nullptr;
	mInputBase = 0;
	mCursor = 0;
	mEnd = 0;
	mEndKnown = false;
	mHighest = 0;
	mBlockSize = 0;
	mBlockIndex = -1;
}

bool QXBase64Reader::Open(QXStream* target) {
	Close();
	mTarget = target;
	if (mTarget) mInputBase = mTarget->GetCursor();
	return true;
}

uint32_t QXBase64Reader::ReadBytes(void* buffer, uint32_t size) {
	if (!mTarget) return 0;

	uint8_t* destination = static_cast<uint8_t*>(buffer);
	uint32_t copied = 0;
	while (copied < size) {
		// Cursor 7 falls in block 2, whose text starts 8 characters past mInputBase, at byte
		// offset 1.
		const int index = static_cast<int>(mCursor / 3);
		if (index != mBlockIndex) {
			mBlockIndex = index;
			// a target that cannot seek is read on from where it is
			mTarget->Seek(mInputBase + 4 * static_cast<uint32_t>(index), SEEK_SET);
			// Characters the target cannot supply stay '=', as if padded.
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
			mEnd = static_cast<uint32_t>(index) * 3 + mBlockSize;
			mEndKnown = true;
			break;
		}
	}
	mHighest = std::max(mHighest, mCursor);
	return copied;
}
