/*
 * Hashes data piece by piece: updates fill a 64-byte block that is compressed whenever it fills,
 * and CompleteDigest pads the rest and writes the digest. GetHash shows zeros until then; call
 * ResetDigest before another message.
 */
#ifndef QX_HASH_WRITER_WHIRLPOOL_H
#define QX_HASH_WRITER_WHIRLPOOL_H

#include "qx-util/codecs/QXHashWriter.h"

// Whirlpool as standardised in ISO/IEC 10118-3: 512-bit digest, 64-byte blocks.
class QXHashWriterWhirlpool : public QXHashWriter {
public:
	static constexpr uint32_t DIGEST_SIZE = 64;
	static constexpr uint32_t BLOCK_SIZE = 64;

	QXHashWriterWhirlpool();
	~QXHashWriterWhirlpool() override;

	void CompleteDigest() override;
	void ResetDigest() override;
	uint32_t DigestBlockSize() override;
	const uint8_t* GetHash() override;
	uint32_t DigestSize() override;
	void UpdateDigest(const void* bytes, uint32_t size) override;

	struct State;

private:
	State* mState;
	uint8_t mDigest[DIGEST_SIZE];
};

#endif
