#ifndef QX_DEFLATE_WRITER_H
#define QX_DEFLATE_WRITER_H

#include "qx-util/streams/QXStream.h"

#include <zlib.h>

// Deflates what is written into its target. Output the deflater holds back
// reaches the target only at Close, so owners close before reading it back.
class QXDeflateWriter : public QXStreamWriter {
public:
	QXDeflateWriter();
	~QXDeflateWriter() override;

	void SetCompressionLevel(int level);
	void SetWindowBits(int windowBits);
	// true once the target refused compressed bytes: the data in it is broken
	// and the writer takes nothing more until the next Open
	bool HasFailed() const { return mFailed; }

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;
	void Close() override;
	bool Open(QXStream* target) override;

private:
	uint32_t Deflate(const void* buffer, uint32_t size, int flush);

	QXStream* mTarget;
	uint32_t mCursor;
	z_stream mDeflater;
	int mLevel;
	int mWindowBits;
	bool mFailed;
};

#endif
