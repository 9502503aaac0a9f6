#ifndef QX_BASE64_WRITER_H
#define QX_BASE64_WRITER_H

#include "qx-util/streams/QXBase64Encoder.h"
#include "qx-util/streams/QXStream.h"

// Encodes what is written into base64 text in its target. The last partial
// block waits for Close, so owners close before reading the target back.
class QXBase64Writer : public QXStreamWriter {
public:
	QXBase64Writer();
	~QXBase64Writer() override;

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;
	void Close() override;
	bool Open(QXStream* target) override;

private:
	// blocks encoded per target write
	static constexpr uint32_t CHUNK_BLOCKS = 1024;

	QXStream* mTarget;
	uint32_t mCursor;
	QXBase64Encoder mEncoder;
	uint8_t mBlock[3];
};

#endif
