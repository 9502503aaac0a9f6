#ifndef KIVO_LUA_FILE_LIB_H
#define KIVO_LUA_FILE_LIB_H

#include <lua.hpp>

#include <cstdio>

// Lua's standard libraries open files with the host's stdio; scripts must
// reach the virtual file system instead, mounted archives included. These
// replace every Lua function that opens or names a file by path, keeping
// stock Lua's results and messages. C modules still load from host paths.
//
// KIVOLuaFileLib.cpp holds the io functions, the loading of chunks and the
// set-up; KIVOLuaFileLibStream.cpp the stream over a virtual file (archive
// entries, host files that are written); KIVOLuaFileLibPipes.cpp named
// pipes and io.popen's commands; KIVOLuaFileLibRequire.cpp the Lua-file
// searcher of require; KIVOLuaFileLibHostBuffer.cpp the one place that
// reaches into the C library's FILE. KIVOLuaFileLibParts.h is what they
// share.
class KIVOLuaFileLib {
public:
	// Replaces io.open, io.lines, io.input, io.output, os.remove, os.rename,
	// loadfile, dofile and the Lua-file searcher of require, and io.popen,
	// whose commands start as a shell starts them. The standard libraries
	// must be open.
	static void Install(lua_State* L);

	// luaL_loadfile through the virtual file system (the file name is not
	// optional here: standard input stays with Lua's own loader).
	static int LoadFile(lua_State* L, const char* filename);

	// A host stream over a virtual file, for libraries that insist on FILE*;
	// null with errno set when the file cannot be opened.
	static FILE* OpenFile(const char* path, const char* mode);
};

#endif
