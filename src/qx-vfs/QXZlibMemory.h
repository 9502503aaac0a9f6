#ifndef QX_ZLIB_MEMORY_H
#define QX_ZLIB_MEMORY_H

#include <zlib.h>

// zlib's memory comes from the engine's allocator like every library's, so
// every stream of the engine starts here: a zeroed record with the allocator
// attached, then zlib's own set-up, whose status is returned.
class QXZlibMemory {
public:
	static int StartInflate(z_stream& stream, int windowBits);
	static int StartDeflate(z_stream& stream, int level, int windowBits);
};

#endif
