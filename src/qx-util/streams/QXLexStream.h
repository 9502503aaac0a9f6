#ifndef QX_LEX_STREAM_H
#define QX_LEX_STREAM_H

#include "qx-util/streams/QXStream.h"

// Reads another stream one byte at a time and counts lines, stepping back
// a byte at a time when the parser needs to.
class QXLexStream : public QXStream {
public:
	QXLexStream();

	void SetStream(QXStream* stream);
	uint8_t ReadByte();
	uint8_t UnreadByte();
	uint32_t GetLine() const { return mLine; }

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t offset) override;

private:
	QXStream* mStream;
	uint32_t mLine;
};

#endif
