#include "qx-util/streams/QXBase64Writer.h"

#include <algorithm>
#include <cstring>

QXBase64Writer::QXBase64Writer() :
	mTarget(nullptr),
	mCursor(0),
	mBlock { 0, 0, 0 } {
}

QXBase64Writer::~QXBase64Writer() {
	Close();
}

uint32_t QXBase64Writer::GetCapabilities() {
	return mTarget ? CAPS_WRITE : 0;
}

uint32_t QXBase64Writer::GetCursor() {
	return mCursor;
}

uint32_t QXBase64Writer::GetLength() {
	return mCursor;
}

bool QXBase64Writer::Open(QXStream* target) {
	Close();
	mTarget = target;
	return true;
}

void QXBase64Writer::Close() {
	const uint32_t pending = mCursor % 3;
	if (mTarget && pending) {
		char characters[4];
		mEncoder.EncodeBlock(mBlock, pending, characters);
		mTarget->WriteBytes(characters, 4);
	}
	mCursor = 0;
	mTarget = nullptr;
}

uint32_t QXBase64Writer::WriteBytes(const void* buffer, uint32_t size) {
	if (!mTarget) return 0;

	const uint8_t* source = static_cast<const uint8_t*>(buffer);
	uint32_t remaining = size;

	// first complete the block an earlier write left partial
	const uint32_t offset = mCursor % 3;
	if (offset && remaining) {
		const uint32_t count = std::min(3 - offset, remaining);
		memcpy(mBlock + offset, source, count);
		if (offset + count == 3) {
			char characters[4];
			mEncoder.EncodeBlock(mBlock, 3, characters);
			if (mTarget->WriteBytes(characters, 4) < 4) return 0;
		}
		source += count;
		remaining -= count;
		mCursor += count;
	}

	// Whole blocks go out a chunk at a time. A target that takes only part of
	// a chunk has taken the blocks before the first one it cut, as it would
	// have block by block; the bytes of those blocks are what was accepted.
	char text[CHUNK_BLOCKS * 4];
	while (remaining >= 3) {
		const uint32_t blocks = std::min(remaining / 3, CHUNK_BLOCKS);
		mEncoder.EncodeBlocks(source, blocks, text);
		const uint32_t written = mTarget->WriteBytes(text, blocks * 4);
		const uint32_t accepted = std::min(written / 4, blocks) * 3;
		source += accepted;
		remaining -= accepted;
		mCursor += accepted;
		if (accepted < blocks * 3) return size - remaining;
	}

	// a tail of one or two bytes waits for the next write or Close
	memcpy(mBlock, source, remaining);
	mCursor += remaining;
	return size;
}
