#ifndef KIVO_LUA_FILE_LIB_PARTS_H
#define KIVO_LUA_FILE_LIB_PARTS_H

#include <lua.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>

// What the sources of KIVOLuaFileLib share (see KIVOLuaFileLib.h for which
// file holds what).
namespace KIVOLuaFileLibParts {

// ---- the stream over a virtual file (KIVOLuaFileLibStream.cpp)

struct Cookie;

// What a file userdata holds: the host stream first, where the io
// library's own functions look for it, then the cookie under a virtual
// file's stream (null under a host file's or pipe's), and whether every
// seek reads the file again.
struct ScriptFile {
	FILE* stream;
	Cookie* cookie;
	bool rereads;
};

// Stock Lua hands the mode to the host's fopen, which needs only the first
// letter: whether io may open with it.
bool IsValidMode(const char* mode);
// The same mode as the host stream over the virtual file understands it.
void CookieMode(const char* mode, char (&cookieMode)[3]);
// A host stream over the virtual file, and the cookie under it (none for a
// host file that is only read); whether a seek must read it again.
FILE* OpenVirtual(const char* path, const char* mode, Cookie*& cookie, bool& rereads);
// f:seek of a stream over an archive entry where it is worked out here;
// false where the host's seek works it out, else the position (-1 with
// errno set).
bool SeekEntry(const Cookie& cookie, FILE* file, int whence, long offset, int64_t& position);

// ---- pipes and commands (KIVOLuaFileLibPipes.cpp)

// A named pipe of the host, outside every mount (isPipe false for any other
// path); null with errno set when it cannot be opened.
FILE* OpenPipe(const char* path, const char* mode, bool& isPipe);
int io_popen(lua_State* L);

// ---- the io functions (KIVOLuaFileLib.cpp)

// A new file userdata on the stack, with no stream yet, as io's own.
ScriptFile* NewFile(lua_State* L);
// Lua's result of a file call: true, or nil, the message and errno.
int PushResult(lua_State* L, bool ok, const char* filename);

// Files a script drops are closed by the collector, which can come long
// after the descriptors ran out: when an open fails for want of them, a
// full collection closes what is no longer reachable and the open is tried
// once more. Whatever is on the stack stays.
template <typename Open>
FILE* OpenCollectingOnce(lua_State* L, Open open) {
	FILE* stream = open();
	if (!stream && (errno == EMFILE || errno == ENFILE)) {
		lua_gc(L, LUA_GCCOLLECT, 0);
		stream = open();
	}
	return stream;
}

// ---- the Lua-file searcher of require (KIVOLuaFileLibRequire.cpp)

int loader_Lua(lua_State* L);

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
