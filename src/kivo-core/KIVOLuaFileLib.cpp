#include "kivo-core/KIVOLuaFileLib.h"
#include "kivo-core/KIVOLuaFileLibParts.h"

#include "qx-vfs/qx_functions.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace KIVOLuaFileLibParts;

namespace {

// ---- file userdata as Lua's io library makes them

// Upvalue 1 of every replacement: the environment table of the io library's
// functions, whose __close closes a file. A file userdata needs it as its own
// environment, or close and collection look for __close in the wrong table.
// Upvalue 2: the function being replaced, for the cases left to it.
constexpr int kIoEnvironment = 1;
constexpr int kOriginal = 2;

} // namespace

namespace KIVOLuaFileLibParts {

ScriptFile* NewFile(lua_State* L) {
	luaL_checkstack(L, 2, nullptr);
	ScriptFile* file = static_cast<ScriptFile*>(lua_newuserdata(L, sizeof(ScriptFile)));
	*file = ScriptFile {nullptr, nullptr, false};
	luaL_getmetatable(L, LUA_FILEHANDLE);
	lua_setmetatable(L, -2);
	lua_pushvalue(L, lua_upvalueindex(kIoEnvironment));
	lua_setfenv(L, -2);
	return file;
}

int PushResult(lua_State* L, bool ok, const char* filename) {
	const int error = errno;
	if (ok) {
		lua_pushboolean(L, 1);
		return 1;
	}
	lua_pushnil(L);
	if (filename) {
		lua_pushfstring(L, "%s: %s", filename, strerror(error));
	} else {
		lua_pushfstring(L, "%s", strerror(error));
	}
	lua_pushinteger(L, error);
	return 3;
}

} // namespace KIVOLuaFileLibParts

namespace {

int CallOriginal(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(kOriginal));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// What io opens for a script into the file userdata: the virtual file, or
// a host pipe.
void OpenForScript(lua_State* L, ScriptFile& file, const char* filename, const char* mode) {
	if (!IsValidMode(mode)) {
		errno = EINVAL;
		return;
	}
	file.stream = OpenCollectingOnce(L, [&]() {
		bool isPipe = false;
		FILE* pipe = OpenPipe(filename, mode, isPipe);
		return isPipe ? pipe : OpenVirtual(filename, mode, file.cookie, file.rereads);
	});
}

// Opens the file named at the argument into a new file userdata, which
// replaces the name; raises the argument error stock Lua raises.
void OpenFileArgument(lua_State* L, int argument, const char* mode) {
	const char* filename = luaL_checkstring(L, argument);
	ScriptFile* file = NewFile(L);
	OpenForScript(L, *file, filename, mode);
	if (!file->stream) {
		lua_pushfstring(L, "%s: %s", filename, strerror(errno));
		luaL_argerror(L, argument, lua_tostring(L, -1));
	}
	lua_replace(L, argument);
}

int io_open(lua_State* L) {
	const char* filename = luaL_checkstring(L, 1);
	const char* mode = luaL_optstring(L, 2, "r");
	ScriptFile* file = NewFile(L);
	OpenForScript(L, *file, filename, mode);
	return file->stream ? 1 : PushResult(L, false, filename);
}

// The next line without its end of line, pushed; false at the end, with an
// empty string pushed. A zero byte ends what a read of a block takes, as
// in stock Lua's reader, whose results these are.
bool PushLine(lua_State* L, FILE* file) {
	luaL_Buffer line;
	luaL_buffinit(L, &line);
	while (true) {
		char* block = luaL_prepbuffer(&line);
		if (!fgets(block, LUAL_BUFFERSIZE, file)) {
			luaL_pushresult(&line);
			return lua_objlen(L, -1) > 0;
		}
		const size_t length = strlen(block);
		if (length > 0 && block[length - 1] == '\n') {
			luaL_addsize(&line, length - 1);
			luaL_pushresult(&line);
			return true;
		}
		luaL_addsize(&line, length);
	}
}

// The iterator of io.lines over a named file: reads as the file's own lines
// iterator does, with no call of it per line, and closes the file at its end
// as stock Lua does.
int io_readline(lua_State* L) {
	FILE* file = *static_cast<FILE**>(lua_touserdata(L, lua_upvalueindex(1)));
	if (!file) return luaL_error(L, "file is already closed");
	const bool read = PushLine(L, file);
	if (ferror(file)) return luaL_error(L, "%s", strerror(errno));
	if (read) return 1;
	lua_settop(L, 0);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_getfield(L, 1, "close");
	lua_insert(L, 1);
	lua_call(L, 1, 0);
	return 0;
}

int io_lines(lua_State* L) {
	if (lua_isnoneornil(L, 1)) return CallOriginal(L);
	OpenFileArgument(L, 1, "r");
	lua_settop(L, 1);
	lua_pushcclosure(L, io_readline, 1);
	return 1;
}

// f:seek as stock Lua's. A seek of a stream over an archive entry is worked
// out here (SeekEntry); other streams seek as in stock Lua, but for a file
// that makes its bytes at each read: its buffer is dropped first, so the
// seek reads it again.
int f_seek(lua_State* L) {
	static const char* const kOrigins[] = {"set", "cur", "end", nullptr};
	static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
	ScriptFile* script = static_cast<ScriptFile*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
	FILE* file = script->stream;
	if (!file) return luaL_error(L, "attempt to use a closed file");
	const int origin = luaL_checkoption(L, 2, "cur", kOrigins);
	const long offset = luaL_optlong(L, 3, 0);
	// the files stock Lua made (io.popen, io.tmpfile, the standard ones)
	// hold the stream alone
	const bool ours = lua_objlen(L, 1) >= sizeof(ScriptFile);
	int64_t position;
	if (ours && script->cookie && SeekEntry(*script->cookie, file, kWhence[origin], offset, position)) {
		if (position < 0) return PushResult(L, false, nullptr);
		lua_pushinteger(L, position);
		return 1;
	}
	if (ours && script->rereads) fflush(file);
	if (fseek(file, offset, kWhence[origin]) != 0) return PushResult(L, false, nullptr);
	lua_pushinteger(L, ftell(file));
	return 1;
}

int io_input(lua_State* L) {
	if (lua_type(L, 1) == LUA_TSTRING) OpenFileArgument(L, 1, "r");
	return CallOriginal(L);
}

int io_output(lua_State* L) {
	if (lua_type(L, 1) == LUA_TSTRING) OpenFileArgument(L, 1, "w");
	return CallOriginal(L);
}

int os_remove(lua_State* L) {
	const char* filename = luaL_checkstring(L, 1);
	errno = 0;
	const bool ok = qx_remove(filename) == 0;
	if (!ok && errno == 0) errno = EROFS; // inside a mounted archive
	return PushResult(L, ok, filename);
}

int os_rename(lua_State* L) {
	const char* from = luaL_checkstring(L, 1);
	const char* to = luaL_checkstring(L, 2);
	errno = 0;
	const bool ok = qx_rename(from, to) == 0;
	if (!ok && errno == 0) errno = EROFS;
	return PushResult(L, ok, from);
}

int luaB_loadfile(lua_State* L) {
	if (lua_isnoneornil(L, 1)) return CallOriginal(L);
	const char* filename = luaL_checkstring(L, 1);
	if (KIVOLuaFileLib::LoadFile(L, filename) == 0) return 1;
	lua_pushnil(L);
	lua_insert(L, -2);
	return 2;
}

int luaB_dofile(lua_State* L) {
	if (lua_isnoneornil(L, 1)) return CallOriginal(L);
	const char* filename = luaL_checkstring(L, 1);
	const int top = lua_gettop(L);
	if (KIVOLuaFileLib::LoadFile(L, filename) != 0) lua_error(L);
	lua_call(L, 0, LUA_MULTRET);
	return lua_gettop(L) - top;
}

// ---- loading chunks

struct LoadState {
	bool extraLine;
	FILE* file;
	char buffer[LUAL_BUFFERSIZE];
};

const char* ReadChunk(lua_State*, void* data, size_t* size) {
	LoadState* load = static_cast<LoadState*>(data);
	if (load->extraLine) {
		load->extraLine = false;
		*size = 1;
		return "\n";
	}
	if (feof(load->file)) return nullptr;
	*size = fread(load->buffer, 1, sizeof(load->buffer), load->file);
	return *size > 0 ? load->buffer : nullptr;
}

int FileError(lua_State* L, const char* what, int nameIndex) {
	const char* reason = strerror(errno);
	const char* filename = lua_tostring(L, nameIndex) + 1;
	lua_pushfstring(L, "cannot %s %s: %s", what, filename, reason);
	lua_remove(L, nameIndex);
	return LUA_ERRFILE;
}

void Replace(lua_State* L, const char* table, const char* name, lua_CFunction function, int ioEnvironment) {
	lua_getglobal(L, table);
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		return;
	}
	lua_pushvalue(L, ioEnvironment);
	lua_getfield(L, -2, name);
	lua_pushcclosure(L, function, 2);
	lua_setfield(L, -2, name);
	lua_pop(L, 1);
}

} // namespace

FILE* KIVOLuaFileLib::OpenFile(const char* path, const char* mode) {
	Cookie* cookie = nullptr;
	bool rereads = false;
	return OpenVirtual(path, mode, cookie, rereads);
}

int KIVOLuaFileLib::LoadFile(lua_State* L, const char* filename) {
	luaL_checkstack(L, 3, nullptr);
	const int nameIndex = lua_gettop(L) + 1;
	lua_pushfstring(L, "@%s", filename);

	LoadState load;
	load.extraLine = false;
	load.file = OpenCollectingOnce(L, [&]() { return OpenFile(filename, "r"); });
	if (!load.file) return FileError(L, "open", nameIndex);

	int c = getc(load.file);
	if (c == '#') {
		// a first line for the shell
		load.extraLine = true;
		while ((c = getc(load.file)) != EOF && c != '\n') {
		}
		if (c == '\n') c = getc(load.file);
	}
	if (c == LUA_SIGNATURE[0]) {
		// precompiled: no line is added, and text and binary read alike here
		load.extraLine = false;
	}
	ungetc(c, load.file);
	const int status = lua_load(L, ReadChunk, &load, lua_tostring(L, -1));
	const bool readFailed = ferror(load.file) != 0;
	fclose(load.file);
	if (readFailed) {
		lua_settop(L, nameIndex);
		return FileError(L, "read", nameIndex);
	}
	lua_remove(L, nameIndex);
	return status;
}

void KIVOLuaFileLib::Install(lua_State* L) {
	luaL_checkstack(L, 8, nullptr);
	const int top = lua_gettop(L);

	lua_getglobal(L, "io");
	if (!lua_istable(L, -1)) {
		lua_settop(L, top);
		return;
	}
	lua_getfield(L, -1, "open");
	lua_getfenv(L, -1);
	const int ioEnvironment = lua_gettop(L);

	Replace(L, "io", "open", io_open, ioEnvironment);
	Replace(L, "io", "lines", io_lines, ioEnvironment);
	Replace(L, "io", "popen", io_popen, ioEnvironment);
	Replace(L, "io", "input", io_input, ioEnvironment);
	Replace(L, "io", "output", io_output, ioEnvironment);
	Replace(L, "os", "remove", os_remove, ioEnvironment);
	// the files' own methods, in their metatable
	luaL_getmetatable(L, LUA_FILEHANDLE);
	if (lua_istable(L, -1)) {
		lua_pushcfunction(L, f_seek);
		lua_setfield(L, -2, "seek");
	}
	lua_pop(L, 1);
	Replace(L, "os", "rename", os_rename, ioEnvironment);
	Replace(L, "_G", "loadfile", luaB_loadfile, ioEnvironment);
	Replace(L, "_G", "dofile", luaB_dofile, ioEnvironment);

	// the second searcher of require loads Lua files; it reads package.path
	// through its environment, the package table
	lua_getglobal(L, "package");
	if (lua_istable(L, -1)) {
		lua_getfield(L, -1, "loaders");
		if (lua_istable(L, -1)) {
			lua_rawgeti(L, -1, 2);
			if (lua_isfunction(L, -1)) {
				lua_getfenv(L, -1);
				lua_pushcfunction(L, loader_Lua);
				lua_insert(L, -2);
				lua_setfenv(L, -2);
				lua_rawseti(L, -3, 2);
			}
		}
	}
	lua_settop(L, top);
}
