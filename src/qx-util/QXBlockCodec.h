#ifndef QX_BLOCK_CODEC_H
#define QX_BLOCK_CODEC_H

#include "qx-util/QXLeanArray.h"

#include <cstdint>

class QXMemStream;
class QXStreamReader;
class QXStreamWriter;

// Runs one whole block of bytes through a codec's reader or writer: the
// transforms of data buffers, of script strings and of scripts held in memory.
class QXBlockCodec {
public:
	// Whether the reader opened on the bytes (zlib may refuse its settings);
	// what it yielded is appended to `decoded` either way.
	static bool Decode(const void* bytes, uint32_t size, QXStreamReader& reader, QXMemStream& decoded);
	// Whether zlib took the window bits and the data was whole deflate data
	// (corrupt or cut-short data is refused; the reader logs why).
	static bool Inflate(const void* bytes, uint32_t size, int windowBits, QXMemStream& inflated);
	// Whether the writer opened; it is closed afterwards, so the final block
	// or padding is in `encoded`.
	static bool Encode(const void* bytes, uint32_t size, QXStreamWriter& writer, QXMemStream& encoded);
	// Replaces the array with the stream's whole contents in one block of the
	// exact size; false (array emptied) when that memory could not be had.
	static bool CopyOut(QXMemStream& stream, QXLeanArray<uint8_t>& bytes);
};

#endif
