#include "qx-util/QXZlibMemory.h"

#include <cstdlib>

namespace {

voidpf Allocate(voidpf, uInt items, uInt size) {
	return calloc(items, size);
}

void Release(voidpf, voidpf address) {
	free(address);
}

} // namespace

void QXZlibMemory::Attach(z_stream& stream) {
	stream.zalloc = Allocate;
	stream.zfree = Release;
	stream.opaque = Z_NULL;
}
