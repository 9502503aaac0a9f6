/*
 * Presents plain memory as a stream, with reads bounded by the length and writes by the capacity.
 */
#ifndef QX_BYTE_STREAM_H
#define QX_BYTE_STREAM_H

#include "qx-util/streams/QXStream.h"

// A stream over a caller-owned buffer of fixed capacity; it never allocates.
class QXByteStream : public QXStream {
public:
	QXByteStream();
	~QXByteStream() override;

	void SetBuffer(void* buffer, uint32_t capacity, uint32_t length);
	void SetLength(uint32_t length);

	uint32_t GetCapabilities() override;
	uint32_t GetCursor() override;
	uint32_t GetLength() override;
	uint32_t ReadBytes(void* buffer, uint32_t size) override;
	int SetCursor(uint32_t offset) override;
	uint32_t WriteBytes(const void* buffer, uint32_t size) override;

private:
	// Not freed by the destructor, so the memory must outlive its use here.
	uint8_t* mBuffer;
	uint32_t mCursor;
	// Grows when a write ends beyond it.
	uint32_t mLength;
	uint32_t mCapacity;
};

#endif
