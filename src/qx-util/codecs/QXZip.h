#ifndef QX_ZIP_H
#define QX_ZIP_H

#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/streams/QXStream.h"

// Whole-stream deflate and inflate of raw deflate data, and the texts of
// zlib's status codes.
class QXZip {
public:
	static int Deflate(QXStream& source, QXStream& target, int level);
	static int Inflate(QXStream& source, QXStream& target);
	// On failure the array is left as it was; it may hold the input itself.
	static int Deflate(const void* bytes, uint32_t size, QXLeanArray<uint8_t>& out, int level);
	static int Inflate(const void* bytes, uint32_t size, QXLeanArray<uint8_t>& out);
	// Inflates into a buffer of fixed capacity, stopping when it is full: the
	// bytes written, whatever the data held beyond them or wherever it broke.
	static uint32_t InflateInto(const void* bytes, uint32_t size, void* out, uint32_t capacity);

	static const char* ErrorText(int status);
};

#endif
