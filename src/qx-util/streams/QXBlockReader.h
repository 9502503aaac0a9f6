#ifndef QX_BLOCK_READER_H
#define QX_BLOCK_READER_H

#include "qx-util/streams/QXStream.h"

// A reader that decodes its target block by block and can be sought
// anywhere: where it stands in the decoded bytes, how far reading has got,
// and, once a block came out short, where the decoded bytes end. What the
// base64 and deflate readers share; each keeps its own block cache.
class QXBlockReader : public QXStreamReader {
public:
	uint32_t GetCapabilities() override { return mTarget ? (CAPS_READ | CAPS_SEEK) : 0; }
	uint32_t GetCursor() override { return mCursor; }
	// the end once it is known, else as far as reading has got
	uint32_t GetLength() override { return mEnd > mHighest ? mEnd : mHighest; }
	bool AtEnd() override { return mEndKnown && mCursor >= mEnd; }
	// seeking only moves the cursor: the block under it is decoded on read
	int SetCursor(uint32_t offset) override {
		mCursor = offset;
		return 0;
	}

protected:
	// Forgets the target and where reading stood.
	void ResetPosition() {
		mTarget = nullptr;
		mInputBase = 0;
		mCursor = 0;
		mEnd = 0;
		mEndKnown = false;
		mHighest = 0;
	}

	// Decoding starts where the target stands now.
	void Attach(QXStream* target) {
		mTarget = target;
		mInputBase = target ? target->GetCursor() : 0;
	}

	void MarkEnd(uint32_t end) {
		mEnd = end;
		mEndKnown = true;
	}

	void NoteReadTo(uint32_t cursor) {
		if (cursor > mHighest) mHighest = cursor;
	}

	QXStream* mTarget = nullptr;
	// where the encoded bytes begin in the target
	uint32_t mInputBase = 0;
	uint32_t mCursor = 0;
	uint32_t mEnd = 0;
	bool mEndKnown = false;

private:
	uint32_t mHighest = 0;
};

#endif
