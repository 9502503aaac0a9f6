#ifndef QX_HEX_READER_H
#define QX_HEX_READER_H

#include "qx-util/streams/QXStream.h"

// Decodes hex text (two characters per byte) read from its target.
class QXHexReader : public QXStreamReader {
public:
	QXHexReader();
	~QXHexReader() override;

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	void Close() override;
	bool Open(QXStream* target) override;

private:
	QXStream* mTarget;
	uint32_t mCursor;
};

#endif
