#ifndef QX_BLOCK_CODEC_H
#define QX_BLOCK_CODEC_H

#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/streams/QXMemStream.h"

#include <cstdint>

class QXStreamReader;
class QXStreamWriter;

// Runs one whole block of bytes through a codec's reader or writer: the
// transforms of data buffers, of script strings and of scripts held in memory.
class QXBlockCodec {
public:
	// Whether the reader opened on the bytes (zlib may refuse its settings);
	// what it yielded is appended to `decoded` either way.
	static bool Decode(const void* bytes, uint32_t size, QXStreamReader& reader, QXMemStream& decoded);
	// Whether zlib took the window bits, the data was whole deflate data
	// (corrupt or cut-short data is refused; the reader logs why unless the
	// caller reports the failure itself) and every byte it inflated to went
	// into `inflated`: a stream that cannot grow (no memory, or past 4 GiB)
	// fails rather than leave a part.
	static bool Inflate(
		const void* bytes, uint32_t size, int windowBits, QXMemStream& inflated, bool readerReports = true);
	// Whether the writer opened; it is closed afterwards, so the final block
	// or padding is in `encoded`.
	static bool Encode(const void* bytes, uint32_t size, QXStreamWriter& writer, QXMemStream& encoded);
	// Replaces the array with the stream's whole contents in one block of the
	// exact size. The new block is had before the old one is let go: false,
	// with the array as it was, when that memory could not be had.
	template <typename ARRAY>
	static bool CopyOut(QXMemStream& stream, ARRAY& bytes) {
		ARRAY replacement;
		if (!replacement.Init(stream.GetLength())) return false;
		if (!ReadWhole(stream, replacement.Data(), replacement.Size())) return false;
		bytes.Swap(replacement);
		return true;
	}

private:
	static bool ReadWhole(QXMemStream& stream, uint8_t* bytes, uint32_t length);
};

#endif
