#ifndef QX_ZLIB_MEMORY_H
#define QX_ZLIB_MEMORY_H

#include <zlib.h>

// zlib's memory comes from the engine's allocator like every library's.
class QXZlibMemory {
public:
	static void Attach(z_stream& stream);
};

#endif
