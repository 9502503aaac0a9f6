#include "kivo-core/KIVOLuaFileLibParts.h"

#include "qx-util/system/QXChildProcesses.h"
#include "qx-vfs/QXVfsFileSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace KIVOLuaFileLibParts;

namespace {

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

} // namespace

namespace KIVOLuaFileLibParts {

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

int io_popen(lua_State* L) {
	const char* command = luaL_checkstring(L, 1);
	const char* mode = luaL_optstring(L, 2, "r");
	ScriptFile* file = NewFile(L);
	file->stream = OpenCollectingOnce(L, [&]() { return OpenCommand(command, mode); });
	return file->stream ? 1 : PushResult(L, false, command);
}

} // namespace KIVOLuaFileLibParts
