#include "kivo-core/KIVOLuaFileLib.h"

#include "qx-util/QXChildProcesses.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/QXVfsHandle.h"
#include "qx-vfs/qx_functions.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// ---- a host stream over a virtual file handle

// When a seek may land in what the host stream holds buffered rather than
// read the file again.
enum class Reuse {
	// an archive entry: nothing changes it
	kAlways,
	// a host file: once a seek went to it since the open or since a read
	// found its end, as the host does for its own streams, so a file
	// rewritten in place is read fresh after an open and the first seek
	kAfterSeek,
	// a file that reports a size of 0 (/proc, /sys): its bytes are made
	// at each read
	kNever,
};

// The virtual file under a host stream, and its cursor while that is known
// (-1 when not): the host stream asks for it at every tell, which would
// otherwise cost two seeks of the file below.
struct Cookie {
	QXVfsHandle* file;
	int64_t position;
	// the host stream over it, once made
	FILE* stream;
	bool appends;
	Reuse reuse;
	bool sought;
	// A host file that is only read is read and sought through its
	// descriptor (-1 otherwise): the unbuffered host stream of the handle
	// between would add its own seek and lock to every buffer read. Only
	// the handle's close touches that stream then.
	int descriptor;
};

// What a file userdata holds: the host stream first, where the io
// library's own functions look for it, then the cookie under a virtual
// file's stream (null under a host pipe's).
struct ScriptFile {
	FILE* stream;
	Cookie* cookie;
};

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
	Cookie& state = *static_cast<Cookie*>(cookie);
	ssize_t got = 0;
	if (state.descriptor >= 0) {
		got = read(state.descriptor, buffer, size);
	} else {
		got = static_cast<ssize_t>(qx_fread(buffer, 1, size, state.file));
		if (got == 0 && qx_ferror(state.file)) got = -1;
	}
	if (got < 0) {
		state.position = -1;
		return -1;
	}
	const size_t count = static_cast<size_t>(got);
	// the host forgets where its own file is once a read found the end
	if (count == 0) state.sought = false;
	if (state.position >= 0) state.position += static_cast<int64_t>(count);
	return static_cast<ssize_t>(count);
}

ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
	Cookie& state = *static_cast<Cookie*>(cookie);
	// a short count tells the host stream about the error
	const size_t count = qx_fwrite(buffer, 1, size, state.file);
	// appends land at the end, wherever the cursor was
	if (state.appends) {
		state.position = -1;
	} else if (state.position >= 0) {
		state.position += static_cast<int64_t>(count);
	}
	// The host stream moves its own idea of the file's offset on reads but,
	// over a cookie, not on writes, and a later seek or tell from the
	// cursor starts from it: moved here as it does for its own files, or a
	// tell between two writes sends the second over the first.
	if (state.stream->_offset >= 0) state.stream->_offset += static_cast<off64_t>(count);
	return static_cast<ssize_t>(count);
}

int CookieSeek(void* cookie, off64_t* offset, int whence) {
	Cookie& state = *static_cast<Cookie*>(cookie);
	if (whence == SEEK_CUR && *offset == 0 && state.position >= 0) {
		*offset = state.position;
		return 0;
	}
	state.position = -1;
	const bool moves = whence != SEEK_CUR || *offset != 0;
	// The handle's own seek and tell, not qx_fseek and qx_ftell: those keep
	// positions to 32 bits, where a script's file reaches as far as stock
	// Lua's does on this host.
	int64_t position;
	if (state.descriptor >= 0) {
		position = lseek(state.descriptor, *offset, whence);
	} else {
		errno = 0;
		if (state.file->Seek(*offset, whence) != 0) {
			// archive entries refuse a cursor before their start without saying why
			if (errno == 0) errno = EINVAL;
			return -1;
		}
		position = whence == SEEK_SET ? *offset : state.file->Tell();
	}
	if (position < 0) return -1;
	*offset = position;
	state.position = position;
	if (moves) state.sought = true;
	return 0;
}

int CookieClose(void* cookie) {
	Cookie* state = static_cast<Cookie*>(cookie);
	const int result = qx_fclose(state->file) == 0 ? 0 : EOF;
	delete state;
	return result;
}

bool WritesTo(const char* cookieMode) {
	return cookieMode[0] != 'r' || cookieMode[1] == '+';
}

// A host stream over the handle, which it owns from here on, and the cookie
// under it; null with errno set (the handle closed) when none can be made.
FILE* StreamOver(QXVfsHandle* handle, const char* cookieMode, Cookie*& made) {
	// The stream made here buffers for the script, and Lua's flush and
	// setvbuf act on that buffer alone: a second buffer below it would keep
	// a flushed save's bytes from the file until the close.
	qx_setvbuf(handle, nullptr, _IONBF, 0);
	// the file below starts at 0 but in append mode, which writes at its end
	const bool appends = cookieMode[0] == 'a';
	uint64_t length = 0;
	const Reuse reuse = handle->IsArchiveEntry() ? Reuse::kAlways
		: handle->GetLength(length) && length > 0 ? Reuse::kAfterSeek : Reuse::kNever;
	const int descriptor = handle->IsArchiveEntry() || WritesTo(cookieMode) ? -1 : handle->GetDescriptor();
	Cookie* cookie = new Cookie {handle, appends ? -1 : 0, nullptr, appends, reuse, false, descriptor};
	const cookie_io_functions_t functions = {CookieRead, CookieWrite, CookieSeek, CookieClose};
	cookie->stream = fopencookie(cookie, cookieMode, functions);
	if (!cookie->stream) {
		const int error = errno;
		qx_fclose(handle);
		delete cookie;
		errno = error;
		return nullptr;
	}
	made = cookie;
	return cookie->stream;
}

// ---- a host stream over a pipe: a named pipe, or a command's

// The pipe's descriptor (non-blocking: the stream waits in poll), and the
// command at its other end, which the close waits for (0 for none).
struct PipeCookie {
	int descriptor;
	pid_t command;
};

// A read waits in poll, which a signal ends whatever the handler's flags
// (a blocking read would be started again): a signal to the process ends
// a read that no one answers, and the script hears EINTR, as from stock
// Lua with a handler that interrupts calls; so does a stop asked before
// the read would wait.
ssize_t PipeRead(void* cookie, char* buffer, size_t size) {
	const int descriptor = static_cast<PipeCookie*>(cookie)->descriptor;
	while (true) {
		const ssize_t count = read(descriptor, buffer, size);
		if (count >= 0 || errno != EAGAIN) return count;
		if (QXChildProcesses::StopHeld()) {
			errno = EINTR;
			return -1;
		}
		pollfd ready = {descriptor, POLLIN, 0};
		if (poll(&ready, 1, -1) < 0) return -1;
	}
}

// Writes wait for the reader as on a blocking pipe; a short count tells
// the host stream about the error.
ssize_t PipeWrite(void* cookie, const char* buffer, size_t size) {
	const int descriptor = static_cast<PipeCookie*>(cookie)->descriptor;
	size_t written = 0;
	while (written < size) {
		const ssize_t count = write(descriptor, buffer + written, size - written);
		if (count >= 0) {
			written += static_cast<size_t>(count);
		} else if (errno == EAGAIN) {
			pollfd ready = {descriptor, POLLOUT, 0};
			poll(&ready, 1, -1);
		} else if (errno != EINTR) {
			break;
		}
	}
	return static_cast<ssize_t>(written);
}

int PipeSeek(void*, off64_t*, int) {
	errno = ESPIPE;
	return -1;
}

int PipeClose(void* cookie) {
	PipeCookie* pipe = static_cast<PipeCookie*>(cookie);
	int result = close(pipe->descriptor) == 0 ? 0 : EOF;
	// as the C library's pclose: the command's end, whatever its status
	if (pipe->command > 0 && QXChildProcesses::Wait(pipe->command, nullptr) < 0) result = EOF;
	delete pipe;
	return result;
}

// A host stream over the pipe's descriptor, which it owns from here on
// with the command; null with errno set (the descriptor closed and the
// command waited for) when none can be made.
FILE* StreamOverPipe(int descriptor, pid_t command, const char* cookieMode) {
	const int flags = fcntl(descriptor, F_GETFL);
	PipeCookie* cookie = new PipeCookie {descriptor, command};
	const cookie_io_functions_t functions = {PipeRead, PipeWrite, PipeSeek, PipeClose};
	FILE* stream = flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0
		? fopencookie(cookie, cookieMode, functions) : nullptr;
	if (!stream) {
		const int error = errno;
		PipeClose(cookie);
		errno = error;
	}
	return stream;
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

// ---- file userdata as Lua's io library makes them

// Upvalue 1 of every replacement: the environment table of the io library's
// functions, whose __close closes a file. A file userdata needs it as its own
// environment, or close and collection look for __close in the wrong table.
// Upvalue 2: the function being replaced, for the cases left to it.
constexpr int kIoEnvironment = 1;
constexpr int kOriginal = 2;

ScriptFile* NewFile(lua_State* L) {
	luaL_checkstack(L, 2, nullptr);
	ScriptFile* file = static_cast<ScriptFile*>(lua_newuserdata(L, sizeof(ScriptFile)));
	*file = ScriptFile {nullptr, nullptr};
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

// A named pipe of the host, outside every mount, opened without waiting
// for its other end: a writer waiting on it is met, and with none a read
// finds the end rather than the game waiting. Reads and writes then wait
// for the other end as on any pipe, through a host stream of its own (a
// read takes what the pipe holds, where the virtual file's would wait for
// a whole buffer; a signal ends its wait). Null (errno set) when the path
// is no such pipe or it cannot be opened, as a pipe with no reader for a
// writer.
FILE* OpenPipe(const char* path, const char* mode, bool& isPipe) {
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	const std::string absolute = fileSystem.GetAbsoluteFilePath(path);
	struct stat info;
	isPipe = stat(absolute.c_str(), &info) == 0 && S_ISFIFO(info.st_mode) && !fileSystem.FindMountForPath(absolute);
	if (!isPipe) return nullptr;
	char cookieMode[3];
	CookieMode(mode, cookieMode);
	const int access = cookieMode[1] == '+' ? O_RDWR : cookieMode[0] == 'r' ? O_RDONLY : O_WRONLY;
	const int descriptor = open(absolute.c_str(), access | O_NONBLOCK | O_CLOEXEC);
	if (descriptor < 0) return nullptr;
	return StreamOverPipe(descriptor, 0, cookieMode);
}

// A host stream over the virtual file, and the cookie under it.
FILE* OpenVirtual(const char* path, const char* mode, Cookie*& cookie) {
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
	return StreamOver(handle, cookieMode, cookie);
}

// What io opens for a script into the file userdata: the virtual file, or
// a host pipe.
void OpenForScript(ScriptFile& file, const char* filename, const char* mode) {
	if (!IsValidMode(mode)) {
		errno = EINVAL;
		return;
	}
	bool isPipe = false;
	FILE* pipe = OpenPipe(filename, mode, isPipe);
	file.stream = isPipe ? pipe : OpenVirtual(filename, mode, file.cookie);
}

// Opens the file named at the argument into a new file userdata, which
// replaces the name; raises the argument error stock Lua raises.
void OpenFileArgument(lua_State* L, int argument, const char* mode) {
	const char* filename = luaL_checkstring(L, argument);
	ScriptFile* file = NewFile(L);
	OpenForScript(*file, filename, mode);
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
	OpenForScript(*file, filename, mode);
	return file->stream ? 1 : PushResult(L, false, filename);
}

// io.popen as stock Lua's (the host's popen: the same modes and errors),
// its command started as a shell starts one (QXChildProcesses) and its pipe
// read as a named pipe's is; the close waits for the command.
FILE* OpenCommand(const char* command, const char* mode) {
	bool reads = false;
	bool writes = false;
	bool known = true;
	for (const char* letter = mode; *letter; ++letter) {
		reads = reads || *letter == 'r';
		writes = writes || *letter == 'w';
		known = known && strchr("rwe", *letter) != nullptr;
	}
	if (!known || reads == writes) {
		errno = EINVAL;
		return nullptr;
	}
	// what was written so far comes before the command's own output
	fflush(nullptr);
	int ends[2];
	if (pipe2(ends, O_CLOEXEC) != 0) return nullptr;
	const int ours = reads ? ends[0] : ends[1];
	const int theirs = reads ? ends[1] : ends[0];
	const pid_t started = QXChildProcesses::StartCommand(command, theirs, reads ? STDOUT_FILENO : STDIN_FILENO);
	const int error = errno;
	close(theirs);
	if (started < 0) {
		close(ours);
		errno = error;
		return nullptr;
	}
	return StreamOverPipe(ours, started, reads ? "r" : "w");
}

int io_popen(lua_State* L) {
	const char* command = luaL_checkstring(L, 1);
	const char* mode = luaL_optstring(L, 2, "r");
	ScriptFile* file = NewFile(L);
	file->stream = OpenCommand(command, mode);
	return file->stream ? 1 : PushResult(L, false, command);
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

// The position of a stream that only reads, read without a seek, which
// would drop its buffer: a script that asks where it is between small reads
// would read the file again for every one. False when the stream is not
// simply reading or cannot tell: the seek then runs, as stock Lua's does.
bool TellKeepingBuffer(FILE* file, long& position) {
	// a stream that also writes (a seek between reads and writes is its
	// switch), an end seen or an error (which the seek clears) and ungetc's
	// own buffer in use are left to the seek
	if (__fwritable(file) || feof(file) || ferror(file) || file->_IO_read_base != file->_IO_buf_base) return false;
	position = ftell(file);
	return position >= 0;
}

// Where a seek of a stream over a cookie that only reads goes, from the
// cursor the cookie keeps; false where the host's seek works it out: a
// stream that writes (a seek is its switch between reading and writing),
// an error (kept by the seek), ungetc's own buffer in use, a seek from the
// end.
bool ReadingTarget(const Cookie& cookie, FILE* file, int whence, long offset, int64_t& target) {
	if (cookie.stream != file || cookie.position < 0 || whence == SEEK_END || __fwritable(file) || ferror(file) ||
		file->_IO_read_base != file->_IO_buf_base) {
		return false;
	}
	if (whence == SEEK_SET) {
		target = offset;
		return true;
	}
	const int64_t current = cookie.position - (file->_IO_read_end - file->_IO_read_ptr);
	return !__builtin_add_overflow(current, int64_t{offset}, &target);
}

// Moves the stream's read pointer to the target when the target lies in
// what the stream holds buffered and that may be read again (see Reuse);
// the end seen is forgotten, as the host's seek does.
bool MoveInBuffer(const Cookie& cookie, FILE* file, int64_t target) {
	if (cookie.reuse == Reuse::kNever || (cookie.reuse == Reuse::kAfterSeek && !cookie.sought)) return false;
	const int64_t start = cookie.position - (file->_IO_read_end - file->_IO_buf_base);
	if (target < start || target >= cookie.position) return false;
	file->_IO_read_ptr = file->_IO_buf_base + (target - start);
	file->_flags &= ~_IO_EOF_SEEN;
	return true;
}

// f:seek as stock Lua's. A seek of a stream over a virtual file that only
// reads is worked out here: a tell or a seek inside the buffer reads
// nothing, any other seek goes to the file from a known place. Seeks of
// other streams go through the host's seek, with a tell that keeps the
// read buffer.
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
	Cookie* cookie = lua_objlen(L, 1) >= sizeof(ScriptFile) ? script->cookie : nullptr;
	int64_t target;
	if (cookie && ReadingTarget(*cookie, file, kWhence[origin], offset, target)) {
		if (target < 0) {
			errno = EINVAL;
			return PushResult(L, false, nullptr);
		}
		// a tell moves nothing, unless the end was seen: the seek forgets
		// it, as stock's does, so bytes added since are read
		const bool tells = kWhence[origin] == SEEK_CUR && offset == 0 && !feof(file);
		if (!tells && !MoveInBuffer(*cookie, file, target) && fseek(file, target, SEEK_SET) != 0) {
			return PushResult(L, false, nullptr);
		}
		lua_pushinteger(L, target);
		return 1;
	}
	long position;
	if (kWhence[origin] != SEEK_CUR || offset != 0 || !TellKeepingBuffer(file, position)) {
		if (fseek(file, offset, kWhence[origin]) != 0) return PushResult(L, false, nullptr);
		position = ftell(file);
	}
	lua_pushinteger(L, position);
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
	Cookie* cookie = nullptr;
	return OpenVirtual(path, mode, cookie);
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
