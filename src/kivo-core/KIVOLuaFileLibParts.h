#ifndef KIVO_LUA_FILE_LIB_PARTS_H
#define KIVO_LUA_FILE_LIB_PARTS_H

#include <cstdint>
#include <cstdio>

// What the sources of KIVOLuaFileLib share (see KIVOLuaFileLib.h for which
// file holds what).
namespace KIVOLuaFileLibParts {

// ---- the C library's stream buffer (KIVOLuaFileLibHostBuffer.cpp): the one
// place that reads and writes the C library's FILE, for what no standard
// call tells or does

// Bytes the stream holds read into its buffer: from the buffer's start,
// and those still to be taken; false while ungetc's own buffer is in use.
bool HostBufferWindow(FILE* stream, int64_t& held, int64_t& ahead);
// The next read takes the buffer's byte at the index (below what it
// holds), and the end seen is forgotten, as the C library's seek inside
// its own buffer does.
void HostBufferReadFrom(FILE* stream, int64_t index);
// Moves the stream's idea of the file's offset, while it has one: a seek
// or tell from the cursor starts from it.
void HostBufferAdvanceOffset(FILE* stream, int64_t count);

} // namespace KIVOLuaFileLibParts

#endif
