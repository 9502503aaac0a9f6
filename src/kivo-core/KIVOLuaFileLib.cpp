#include "kivo-core/KIVOLuaFileLib.h"

#include "qx-vfs/QXVfsHandle.h"
#include "qx-vfs/qx_functions.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// ---- a host stream over a virtual file handle

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
	QXVfsHandle* file = static_cast<QXVfsHandle*>(cookie);
	const size_t count = qx_fread(buffer, 1, size, file);
	if (count == 0 && qx_ferror(file)) return -1;
	return static_cast<ssize_t>(count);
}

ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
	// a short count tells the host stream about the error
	return static_cast<ssize_t>(qx_fwrite(buffer, 1, size, static_cast<QXVfsHandle*>(cookie)));
}

int CookieSeek(void* cookie, off64_t* offset, int whence) {
	QXVfsHandle* file = static_cast<QXVfsHandle*>(cookie);
	// virtual files seek with 32-bit offsets
	if (*offset < INT32_MIN || *offset > INT32_MAX) {
		errno = EINVAL;
		return -1;
	}
	errno = 0;
	if (qx_fseek(file, static_cast<int32_t>(*offset), whence) != 0) {
		// archive entries refuse a cursor past their end without saying why
		if (errno == 0) errno = EINVAL;
		return -1;
	}
	const long position = qx_ftell(file);
	if (position < 0) return -1;
	*offset = position;
	return 0;
}

int CookieClose(void* cookie) {
	return qx_fclose(static_cast<QXVfsHandle*>(cookie)) == 0 ? 0 : EOF;
}

// Stock Lua hands the mode to the host's fopen, which needs only the first
// letter and takes '+' among the flags after it ("rb+", "r+b"), ignoring
// letters it does not know ("rw" reads, "rt" too).
bool IsValidMode(const char* mode) {
	return mode && mode[0] != '\0' && strchr("rwa", mode[0]) != nullptr;
}

// The same mode as the host stream over the virtual file understands it:
// the cookie stream looks for '+' only right after the first letter.
void CookieMode(const char* mode, char (&cookieMode)[3]) {
	cookieMode[0] = mode[0];
	cookieMode[1] = '\0';
	cookieMode[2] = '\0';
	// the host's fopen reads at most seven flags, up to a ','
	for (int i = 1; i <= 7 && mode[i] != '\0' && mode[i] != ','; ++i) {
		if (mode[i] == '+') cookieMode[1] = '+';
	}
}

bool WritesTo(const char* cookieMode) {
	return cookieMode[0] != 'r' || cookieMode[1] == '+';
}

// ---- file userdata as Lua's io library makes them

// Upvalue 1 of every replacement: the environment table of the io library's
// functions, whose __close closes a file. A file userdata needs it as its own
// environment, or close and collection look for __close in the wrong table.
// Upvalue 2: the function being replaced, for the cases left to it.
constexpr int kIoEnvironment = 1;
constexpr int kOriginal = 2;

FILE** NewFile(lua_State* L) {
	luaL_checkstack(L, 2, nullptr);
	FILE** file = static_cast<FILE**>(lua_newuserdata(L, sizeof(FILE*)));
	*file = nullptr;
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

int CallOriginal(lua_State* L) {
	lua_pushvalue(L, lua_upvalueindex(kOriginal));
	lua_insert(L, 1);
	lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
	return lua_gettop(L);
}

// Opens the file named at the argument into a new file userdata, which
// replaces the name; raises the argument error stock Lua raises.
void OpenFileArgument(lua_State* L, int argument, const char* mode) {
	const char* filename = luaL_checkstring(L, argument);
	FILE** file = NewFile(L);
	*file = KIVOLuaFileLib::OpenFile(filename, mode);
	if (!*file) {
		lua_pushfstring(L, "%s: %s", filename, strerror(errno));
		luaL_argerror(L, argument, lua_tostring(L, -1));
	}
	lua_replace(L, argument);
}

int io_open(lua_State* L) {
	const char* filename = luaL_checkstring(L, 1);
	const char* mode = luaL_optstring(L, 2, "r");
	FILE** file = NewFile(L);
	*file = KIVOLuaFileLib::OpenFile(filename, mode);
	return *file ? 1 : PushResult(L, false, filename);
}

// The iterator of io.lines over a named file: the file's own lines iterator,
// closing the file at its end as stock Lua does.
int io_readline(lua_State* L) {
	lua_settop(L, 0);
	lua_pushvalue(L, lua_upvalueindex(1));
	lua_call(L, 0, 1);
	if (!lua_isnil(L, -1)) return 1;
	lua_settop(L, 0);
	lua_pushvalue(L, lua_upvalueindex(2));
	lua_getfield(L, 1, "close");
	lua_insert(L, 1);
	lua_call(L, 1, 0);
	return 0;
}

int io_lines(lua_State* L) {
	if (lua_isnoneornil(L, 1)) return CallOriginal(L);
	OpenFileArgument(L, 1, "r");
	lua_settop(L, 1);
	lua_getfield(L, 1, "lines");
	lua_pushvalue(L, 1);
	lua_call(L, 1, 1);
	lua_pushvalue(L, 1);
	lua_pushcclosure(L, io_readline, 2);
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

// ---- the Lua-file searcher of require

bool IsReadable(const char* filename) {
	QXVfsHandle* file = qx_fopen(filename, "r");
	if (!file) return false;
	qx_fclose(file);
	return true;
}

const char* PushNextTemplate(lua_State* L, const char* path) {
	while (*path == *LUA_PATHSEP) ++path;
	if (*path == '\0') return nullptr;
	const char* end = strchr(path, *LUA_PATHSEP);
	if (!end) end = path + strlen(path);
	lua_pushlstring(L, path, static_cast<size_t>(end - path));
	return end;
}

// The searcher's environment is the package table, as for Lua's own.
const char* FindFile(lua_State* L, const char* name) {
	name = luaL_gsub(L, name, ".", LUA_DIRSEP);
	lua_getfield(L, LUA_ENVIRONINDEX, "path");
	const char* path = lua_tostring(L, -1);
	if (!path) luaL_error(L, LUA_QL("package.%s") " must be a string", "path");
	lua_pushliteral(L, "");
	while ((path = PushNextTemplate(L, path)) != nullptr) {
		const char* filename = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, name);
		lua_remove(L, -2);
		if (IsReadable(filename)) return filename;
		lua_pushfstring(L, "\n\tno file " LUA_QS, filename);
		lua_remove(L, -2);
		lua_concat(L, 2);
	}
	return nullptr;
}

int loader_Lua(lua_State* L) {
	const char* name = luaL_checkstring(L, 1);
	const char* filename = FindFile(L, name);
	if (!filename) return 1;
	if (KIVOLuaFileLib::LoadFile(L, filename) != 0) {
		luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", lua_tostring(L, 1), filename,
			lua_tostring(L, -1));
	}
	return 1;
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
	if (!IsValidMode(mode)) {
		errno = EINVAL;
		return nullptr;
	}
	char cookieMode[3];
	CookieMode(mode, cookieMode);
	errno = 0;
	QXVfsHandle* handle = qx_fopen(path, mode);
	if (!handle) {
		// archive misses do not always say why
		if (errno == 0) errno = WritesTo(cookieMode) ? EROFS : ENOENT;
		return nullptr;
	}
	// an archive entry opens for reading whatever follows the 'r'; updating
	// one must fail here, as on a read-only file system, not at the first flush
	if (handle->IsArchiveEntry() && WritesTo(cookieMode)) {
		qx_fclose(handle);
		errno = EROFS;
		return nullptr;
	}
	// The stream made here buffers for the script, and Lua's flush and
	// setvbuf act on that buffer alone: a second buffer below it would keep
	// a flushed save's bytes from the file until the close.
	qx_setvbuf(handle, nullptr, _IONBF, 0);
	const cookie_io_functions_t functions = {CookieRead, CookieWrite, CookieSeek, CookieClose};
	FILE* file = fopencookie(handle, cookieMode, functions);
	if (!file) {
		const int error = errno;
		qx_fclose(handle);
		errno = error;
	}
	return file;
}

int KIVOLuaFileLib::LoadFile(lua_State* L, const char* filename) {
	luaL_checkstack(L, 3, nullptr);
	const int nameIndex = lua_gettop(L) + 1;
	lua_pushfstring(L, "@%s", filename);

	LoadState load;
	load.extraLine = false;
	load.file = OpenFile(filename, "r");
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
	Replace(L, "io", "input", io_input, ioEnvironment);
	Replace(L, "io", "output", io_output, ioEnvironment);
	Replace(L, "os", "remove", os_remove, ioEnvironment);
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
