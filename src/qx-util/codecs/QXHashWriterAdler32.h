/*
 * Declares the Adler-32 kind of QXHashWriter, whose base drives these operations as bytes are
 * written.
 */
#ifndef QX_HASH_WRITER_ADLER32_H
#define QX_HASH_WRITER_ADLER32_H

#include "qx-util/codecs/QXHashWriter.h"

// Adler-32 (RFC 1950), digest bytes big-endian.
class QXHashWriterAdler32 : public QXHashWriter {
public:
	QXHashWriterAdler32();
	~QXHashWriterAdler32() override;

	void CompleteDigest() override;
	void ResetDigest() override;
	uint32_t DigestBlockSize() override;
	uint32_t GetChecksum() override;
	const uint8_t* GetHash() override;
	uint32_t DigestSize() override;
	void UpdateDigest(const void* bytes, uint32_t size) override;

private:
	uint32_t mValue;
	// The same value as mValue in byte form, kept as a member because GetHash returns a pointer to
	// it.
	uint8_t mDigest[4];
};

#endif
