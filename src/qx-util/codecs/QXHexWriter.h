#ifndef QX_HEX_WRITER_H
#define QX_HEX_WRITER_H

#include "qx-util/streams/QXStream.h"

// Encodes each byte written as two lower-case hex characters in its target.
class QXHexWriter : public QXStreamWriter {
public:
	QXHexWriter();
	~QXHexWriter() override;

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;
	void Close() override;
	bool Open(QXStream* target) override;

private:
	QXStream* mTarget;
	uint32_t mCursor;
};

#endif
