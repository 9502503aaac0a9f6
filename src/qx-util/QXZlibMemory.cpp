/*
 * Points a z_stream's memory hooks at qx_malloc and qx_free; attach before zlib's init call, which
 * already allocates.
 */
#include "qx-util/QXZlibMemory.h"

#include "qx-vfs/qx_functions.h"

namespace {

voidpf Allocate(voidpf, uInt items, uInt size) {
	size_t bytes;
	// An overflowing product is reported to zlib as out of memory.
	if (__builtin_mul_overflow(static_cast<size_t>(items), static_cast<size_t>(size), &bytes)) return Z_NULL;
	return qx_malloc(bytes);
}

void Release(voidpf, voidpf address) {
	qx_free(address);
}

} // namespace

void QXZlibMemory::Attach(z_stream& stream) {
	stream.zalloc = Allocate;
	stream.zfree = Release;
	stream.opaque = Z_NULL;
}
