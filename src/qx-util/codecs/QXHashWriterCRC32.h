#ifndef QX_HASH_WRITER_CRC32_H
#define QX_HASH_WRITER_CRC32_H

#include "qx-util/codecs/QXHashWriter.h"

// The standard CRC-32, by our own table (variant 0) or by zlib (variant 1);
// both give the same value. Digest bytes big-endian.
class QXHashWriterCRC32 : public QXHashWriter {
public:
	static constexpr uint32_t VARIANT_TABLE = 0;
	static constexpr uint32_t VARIANT_ZLIB = 1;

	QXHashWriterCRC32();
	~QXHashWriterCRC32() override;

	void SetVariant(uint32_t variant);

	void CompleteDigest() override;
	void ResetDigest() override;
	uint32_t DigestBlockSize() override;
	uint32_t GetChecksum() override;
	const uint8_t* GetHash() override;
	uint32_t DigestSize() override;
	void UpdateDigest(const void* bytes, uint32_t size) override;

private:
	uint32_t mVariant;
	uint32_t mValue;
	uint8_t mDigest[4];
};

#endif
