#include "kivo-core/KIVOLuaFileLibParts.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

// The fields read here are glibc's; KIVOLuaFileLibTest checks them against
// what the C library's own calls do, and fails loudly where they differ.
#ifndef __GLIBC__
#error "the Lua io library reads the C library's FILE as glibc lays it out"
#endif

bool KIVOLuaFileLibParts::HostBufferWindow(FILE* stream, int64_t& held, int64_t& ahead) {
	if (stream->_IO_read_base != stream->_IO_buf_base) return false;
	held = stream->_IO_read_end - stream->_IO_buf_base;
	ahead = stream->_IO_read_end - stream->_IO_read_ptr;
	return true;
}

void KIVOLuaFileLibParts::HostBufferReadFrom(FILE* stream, int64_t index) {
	stream->_IO_read_ptr = stream->_IO_buf_base + index;
	stream->_flags &= ~_IO_EOF_SEEN;
}

void KIVOLuaFileLibParts::HostBufferAdvanceOffset(FILE* stream, int64_t count) {
	if (stream->_offset >= 0) stream->_offset += static_cast<off64_t>(count);
}
