#ifndef QX_HASH_WRITER_H
#define QX_HASH_WRITER_H

#include "qx-util/streams/QXStream.h"

// Digests every byte written and passes the bytes on to an optional target.
// Also computes an HMAC (RFC 2104) over whichever digest the kind computes.
class QXHashWriter : public QXStreamWriter {
public:
	QXHashWriter();
	~QXHashWriter() override;

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;
	void Close() override;
	bool Open(QXStream* target) override;

	virtual void CompleteDigest() = 0;
	virtual void ResetDigest() = 0;
	virtual uint32_t DigestBlockSize() = 0;
	virtual uint32_t GetChecksum();
	virtual const uint8_t* GetHash() = 0;
	virtual uint32_t DigestSize() = 0;
	virtual void UpdateDigest(const void* bytes, uint32_t size) = 0;

	// Right after Open, before any byte is written.
	void SetHMACKey(const void* key, uint32_t keySize);

protected:
	// A kind's destructor calls this: Close needs the kind's digest operations,
	// which are gone once the base destructor runs.
	void CloseBeforeDestruction() { Close(); }

private:
	bool mOpen;
	QXStream* mTarget;
	uint8_t* mHMACKey;
	// bytes hashed since the open: a writer's cursor and length
	uint32_t mCursor;
};

#endif
