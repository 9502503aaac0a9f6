#include "kivo-core/KIVOLuaFileLibParts.h"

#include "qx-vfs/QXVfsHandle.h"
#include "qx-vfs/qx_functions.h"

#include <stdio_ext.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace KIVOLuaFileLibParts;

namespace KIVOLuaFileLibParts {

// ---- a host stream over a virtual file handle: an archive entry, or a
// host file that is written

// The virtual file under a host stream, and its cursor while that is known
// (-1 when not): the host stream asks for it at every tell, which would
// otherwise cost two seeks of the file below.
struct Cookie {
	QXVfsHandle* file;
	int64_t position;
	// the host stream over it, once made
	FILE* stream;
	bool appends;
};

} // namespace KIVOLuaFileLibParts

namespace {

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
	Cookie& state = *static_cast<Cookie*>(cookie);
	const size_t count = qx_fread(buffer, 1, size, state.file);
	if (count == 0 && qx_ferror(state.file)) {
		state.position = -1;
		return -1;
	}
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
	HostBufferAdvanceOffset(state.stream, static_cast<int64_t>(count));
	return static_cast<ssize_t>(count);
}

int CookieSeek(void* cookie, off64_t* offset, int whence) {
	Cookie& state = *static_cast<Cookie*>(cookie);
	if (whence == SEEK_CUR && *offset == 0 && state.position >= 0) {
		*offset = state.position;
		return 0;
	}
	state.position = -1;
	// The handle's own seek and tell, not qx_fseek and qx_ftell: those keep
	// positions to 32 bits, where a script's file reaches as far as stock
	// Lua's does on this host.
	errno = 0;
	if (state.file->Seek(*offset, whence) != 0) {
		// archive entries refuse a cursor before their start without saying why
		if (errno == 0) errno = EINVAL;
		return -1;
	}
	const int64_t position = whence == SEEK_SET ? *offset : state.file->Tell();
	if (position < 0) return -1;
	*offset = position;
	state.position = position;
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
	Cookie* cookie = new Cookie {handle, appends ? -1 : 0, nullptr, appends};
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

} // namespace

namespace KIVOLuaFileLibParts {

// f:seek of a stream over an archive entry where it is worked out here: a
// tell or a seek inside the buffer reads nothing (nothing changes an
// entry), any other seek goes to the entry from a known place (the C
// library's seek of a stream it does not own reads again every time).
// False where the host's seek works it out: a stream that writes (a seek
// is its switch between reading and writing), an error (kept by the seek),
// ungetc's own buffer in use, a seek from the end. Else the position, or
// -1 with errno set.
bool SeekEntry(const Cookie& cookie, FILE* file, int whence, long offset, int64_t& position) {
	int64_t held = 0;
	int64_t ahead = 0;
	if (cookie.stream != file || cookie.position < 0 || whence == SEEK_END || __fwritable(file) || ferror(file) ||
		!HostBufferWindow(file, held, ahead)) {
		return false;
	}
	int64_t target = offset;
	if (whence == SEEK_CUR && __builtin_add_overflow(cookie.position - ahead, int64_t{offset}, &target)) return false;
	position = -1;
	if (target < 0) {
		errno = EINVAL;
		return true;
	}
	// a tell moves nothing, unless the end was seen: the seek forgets it,
	// as stock's does, so bytes added since are read
	const bool tells = whence == SEEK_CUR && offset == 0 && !feof(file);
	const int64_t start = cookie.position - held;
	if (!tells) {
		if (target >= start && target < cookie.position) {
			HostBufferReadFrom(file, target - start);
		} else if (fseek(file, target, SEEK_SET) != 0) {
			return true;
		}
	}
	position = target;
	return true;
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

// A host stream over the virtual file, and the cookie under it (none for a
// host file that is only read); whether a seek must read it again.
FILE* OpenVirtual(const char* path, const char* mode, Cookie*& cookie, bool& rereads) {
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
	// A host file that is only read is the host's own stream, as stock
	// Lua's: its buffer's size, what it keeps buffered and when a seek reads
	// the file again are the C library's, so a file rewritten in place reads
	// as it does in stock Lua. A file that reports a size of 0 (/proc, /sys)
	// makes its bytes at each read: a seek reads it again.
	if (!handle->IsArchiveEntry() && !WritesTo(cookieMode)) {
		uint64_t length = 0;
		rereads = handle->GetLength(length) && length == 0;
		FILE* host = handle->TakeHostFile();
		qx_fclose(handle);
		return host;
	}
	return StreamOver(handle, cookieMode, cookie);
}

} // namespace KIVOLuaFileLibParts
