#include "qx-util/QXZlibMemory.h"
#include "qx-vfs/qx_functions.h"


namespace {

voidpf Allocate(voidpf, uInt items, uInt size) {
	return qx_malloc(static_cast<size_t>(items) * size);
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
