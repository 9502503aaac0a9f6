/*
 * Routes the memory of inflate and deflate streams through qx_malloc and qx_free, by hooks set
 * before zlib's init.
 */
#include "qx-vfs/QXZlibMemory.h"

#include "qx-vfs/qx_functions.h"

namespace {

constexpr int MEMORY_LEVEL = 7;

voidpf Allocate(voidpf, uInt items, uInt size) {
	size_t bytes;
	// A product past SIZE_MAX becomes a plain allocation failure for zlib.
	if (__builtin_mul_overflow(static_cast<size_t>(items), static_cast<size_t>(size), &bytes)) return Z_NULL;
	return qx_malloc(bytes);
}

void Release(voidpf, voidpf address) {
	qx_free(address);
}

void Attach(z_stream& stream) {
	// This wipes without freeing, so a live stream must be ended first.
	stream = z_stream{};
	stream.zalloc = Allocate;
	stream.zfree = Release;
	stream.opaque = Z_NULL;
}

} // namespace

int QXZlibMemory::StartInflate(z_stream& stream, int windowBits) {
	Attach(stream);
	return inflateInit2(&stream, windowBits);
}

int QXZlibMemory::StartDeflate(z_stream& stream, int level, int windowBits) {
	Attach(stream);
	return deflateInit2(&stream, level, Z_DEFLATED, windowBits, MEMORY_LEVEL, Z_DEFAULT_STRATEGY);
}
