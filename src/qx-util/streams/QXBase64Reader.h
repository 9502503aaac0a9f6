#ifndef QX_BASE64_READER_H
#define QX_BASE64_READER_H

#include "qx-util/streams/QXBase64Encoder.h"
#include "qx-util/streams/QXBlockReader.h"

// Decodes base64 text read from its target. It caches one four-character
// block, so byte-by-byte reads cost one target read per three bytes.
class QXBase64Reader : public QXBlockReader {
public:
	QXBase64Reader();
	~QXBase64Reader() override;

	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	void Close() override;
	bool Open(QXStream* target) override;

private:
	// blocks decoded per target read
	static constexpr uint32_t CHUNK_BLOCKS = 1024;
	static constexpr uint32_t NOT_SOUGHT = 0xFFFFFFFF;

	int SeekBlock(int index);
	void MarkFinal();
	uint32_t ReadWholeBlocks(int index, uint32_t blocks, uint8_t* destination, bool& final);

	QXBase64Encoder mEncoder;
	uint8_t mBlock[3];
	int mBlockIndex;
	uint32_t mBlockSize;
};

#endif
