#ifndef QX_DEFLATE_READER_H
#define QX_DEFLATE_READER_H

#include "qx-util/streams/QXBlockReader.h"

#include <zlib.h>

// Inflates what it reads from its target. Two 2048-byte blocks stay cached,
// so forward reading and short steps back cost nothing; a seek further back
// inflates again from the start of the compressed data.
class QXDeflateReader : public QXBlockReader {
public:
	static constexpr uint32_t BLOCK_SIZE = 2048;

	QXDeflateReader();
	~QXDeflateReader() override;

	void SetWindowBits(int windowBits);
	// Whether a failure is printed as it is met (the default); a caller that
	// says in its own words why the data was refused turns it off.
	void SetReportErrors(bool report) { mReportErrors = report; }
	// the zlib status of a failure met while inflating (corrupt or cut data),
	// 0 while the data has been sound
	int GetError() const { return mError; }

	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	void Close() override;
	bool Open(QXStream* target) override;

private:
	struct Block {
		int index;
		uint32_t start;
		uint32_t size;
		uint8_t* data;
	};

	bool StartInflater();
	bool Restart();
	void MakeAvailable(int index);
	void InflateInto(Block& block, int index);
	void Fail(int status);

	z_stream mInflater;
	bool mInflaterLive;
	int mWindowBits;
	uint8_t* mInput;
	uint8_t* mCache;
	uint32_t mCacheSize;
	Block mBlocks[2];
	// where the inflater stands: the block it would produce next
	int mNextBlock;
	bool mInputDone;
	bool mInflaterDone;
	int mError;
	bool mReportErrors = true;
};

#endif
