/*
 * Compresses and expands raw deflate data through zlib, moving it in fixed chunks from a source
 * stream to a target stream. The array forms wrap their memory in streams and run the same loops,
 * while InflateInto hands zlib the caller's buffers directly. Results are zlib status codes, which
 * ErrorText turns into words.
 */
#include "qx-util/codecs/QXZip.h"

#include "qx-base/QXAssert.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-vfs/QXZlibMemory.h"
#include "qx-vfs/qx_functions.h"

#include <zlib.h>

#include <cstdio>

namespace {

constexpr uint32_t CHUNK = 16384;
// Negative window bits ask zlib for raw deflate, with no header or checksum, and a 32 KiB window.
constexpr int RAW_WINDOW_BITS = -15;

using StreamOperation = int (*)(QXStream&, QXStream&, int);

// Output gathers in a separate memory stream, so a failed operation returns before the array is
// touched.
int RunOnBuffer(const void* bytes, uint32_t size, QXLeanArray<uint8_t>& out, int level, StreamOperation operation) {
	QXByteStream source;
	// only read from; the cast never leads to a write
	source.SetBuffer(const_cast<void*>(bytes), size, size);
	QXMemStream result;
	const int status = operation(source, result, level);
	if (status != Z_OK) return status;

	// the input may live in the array, and it has been read by now
	if (!out.Init(result.GetLength())) return Z_MEM_ERROR;
	// The operation has just written to this stream, so go back to its start before reading.
	result.Seek(0, SEEK_SET);
	result.ReadBytes(out.Data(), out.Size());
	return Z_OK;
}

// Gives Inflate the signature RunOnBuffer expects.
int InflateIgnoringLevel(QXStream& source, QXStream& target, int) {
	return QXZip::Inflate(source, target);
}

} // namespace

int QXZip::Deflate(QXStream& source, QXStream& target, int level) {
	uint8_t in[CHUNK];
	uint8_t out[CHUNK];
	z_stream strm;
	int ret = QXZlibMemory::StartDeflate(strm, level, RAW_WINDOW_BITS);
	if (ret != Z_OK) return ret;

	int flush;
	do {
		strm.avail_in = source.ReadBytes(in, CHUNK);
		// a read that brings nothing ends the data even when the source
		// cannot tell its end, or this would never finish
		flush = (strm.avail_in == 0 || source.AtEnd()) ? Z_FINISH : Z_NO_FLUSH;
		strm.next_in = in;
		// A full output chunk may mean zlib holds more, so keep calling until one comes back
		// partly empty; that also guarantees the input chunk is used up.
		do {
			strm.avail_out = CHUNK;
			strm.next_out = out;
			ret = deflate(&strm, flush);
			QX_ASSERT(ret != Z_STREAM_ERROR);
			const uint32_t have = CHUNK - strm.avail_out;
			if (target.WriteBytes(out, have) != have) {
				// Every exit after a successful start must end the stream, or zlib's internal
				// state leaks.
				deflateEnd(&strm);
				return Z_ERRNO;
			}
		} while (strm.avail_out == 0);
		QX_ASSERT(strm.avail_in == 0);
	} while (flush != Z_FINISH);
	QX_ASSERT(ret == Z_STREAM_END);

	deflateEnd(&strm);
	return Z_OK;
}

int QXZip::Inflate(QXStream& source, QXStream& target) {
	uint8_t in[CHUNK];
	uint8_t out[CHUNK];
	z_stream strm;
	int ret = QXZlibMemory::StartInflate(strm, RAW_WINDOW_BITS);
	if (ret != Z_OK) return ret;

	do {
		strm.avail_in = source.ReadBytes(in, CHUNK);
		// Input that runs out before the end marker leaves ret short of Z_STREAM_END, so truncated
		// or empty data is reported as Z_DATA_ERROR below.
		if (strm.avail_in == 0) break;
		strm.next_in = in;
		do {
			strm.avail_out = CHUNK;
			strm.next_out = out;
			ret = inflate(&strm, Z_NO_FLUSH);
			QX_ASSERT(ret != Z_STREAM_ERROR);
			switch (ret) {
				case Z_NEED_DICT:
					// No dictionary can be supplied here, so a request for one counts as bad data.
					ret = Z_DATA_ERROR;
					[[fallthrough]];
				case Z_DATA_ERROR:
				case Z_MEM_ERROR:
					inflateEnd(&strm);
					return ret;
				default:
					break;
			}
			const uint32_t have = CHUNK - strm.avail_out;
			if (target.WriteBytes(out, have) != have) {
				inflateEnd(&strm);
				return Z_ERRNO;
			}
		} while (strm.avail_out == 0);
	} while (ret != Z_STREAM_END);

	inflateEnd(&strm);
	return ret == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

int QXZip::Deflate(const void* bytes, uint32_t size, QXLeanArray<uint8_t>& out, int level) {
	return RunOnBuffer(bytes, size, out, level, QXZip::Deflate);
}

int QXZip::Inflate(const void* bytes, uint32_t size, QXLeanArray<uint8_t>& out) {
	return RunOnBuffer(bytes, size, out, 0, InflateIgnoringLevel);
}

uint32_t QXZip::InflateInto(const void* bytes, uint32_t size, void* out, uint32_t capacity) {
	z_stream strm;
	if (QXZlibMemory::StartInflate(strm, RAW_WINDOW_BITS) != Z_OK) return 0;
	// zlib only reads through next_in
	strm.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
	strm.avail_in = size;
	strm.next_out = static_cast<Bytef*>(out);
	strm.avail_out = capacity;
	// one call runs until the data ends, breaks, or the buffer is full
	while (strm.avail_out && (inflate(&strm, Z_NO_FLUSH) == Z_OK)) {
	}
	// Bytes produced before an error still count; 0 also stands for a failed start.
	const uint32_t written = capacity - strm.avail_out;
	inflateEnd(&strm);
	return written;
}

const char* QXZip::ErrorText(int status) {
	switch (status) {
		case Z_VERSION_ERROR:
			return "zpipe: zlib version mismatch!";
		case Z_MEM_ERROR:
			return "zpipe: out of memory";
		case Z_DATA_ERROR:
			return "zpipe: invalid or incomplete deflate data";
		case Z_STREAM_ERROR:
			return "zpipe: invalid compression level";
		case Z_ERRNO:
			if (qx_ferror(qx_stdin)) return "zpipe: error reading stdin";
			if (qx_ferror(qx_stdout)) return "zpipe: error writing stdout";
			break;
		default:
			break;
	}
	return "zpipe: ok";
}
