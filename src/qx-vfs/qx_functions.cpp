/*
 * Puts a C-style layer of file, directory, memory and mutex calls over the virtual file system and
 * the installed memory pool. Path calls go to the one QXVfsFileSystem, while file calls check for
 * a null handle and forward to QXVfsHandle objects, which are created by the opening calls and
 * deleted by qx_fclose. qx_stat and qx_fscanf hold logic of their own: one answers for archive
 * entries as well as host paths, the other scans text through the handle. The allocating calls
 * share a test allowance and the pool slot. qx_startup must run before the three standard handles
 * are used, and qx_shutdown deletes them.
 */
#include "qx-vfs/qx_functions.h"

#include "qx-base/QXTlsfPool.h"
#include "qx-vfs/QXVfsDirListing.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/QXVfsHandle.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

struct qx_mutex {
	pthread_mutex_t mutex;
};

QXVfsHandle* qx_stderr = nullptr;
QXVfsHandle* qx_stdin = nullptr;
QXVfsHandle* qx_stdout = nullptr;

namespace {

QXVfsHandle* WrapHostStream(FILE* stream) {
	QXVfsHandle* handle = new QXVfsHandle;
	handle->SetHostFile(stream);
	return handle;
}

// The pointer comes by reference so that it can be cleared: a second shutdown then finds nothing
// to delete, and a later qx_startup makes fresh handles.
void ReleaseHostStream(QXVfsHandle*& handle) {
	if (!handle) return;
	// detach first: the host's standard streams stay open
	handle->SetHostFile(nullptr);
	delete handle;
	handle = nullptr;
}

} // namespace

void qx_startup() {
	QXVfsFileSystem::Get().Init();
	// a second start-up keeps the handles it made, which callers may hold
	if (!qx_stderr) qx_stderr = WrapHostStream(stderr);
	if (!qx_stdin) qx_stdin = WrapHostStream(stdin);
	if (!qx_stdout) qx_stdout = WrapHostStream(stdout);
}

void qx_shutdown() {
	QXVfsFileSystem::Get().Cleanup();
	ReleaseHostStream(qx_stderr);
	ReleaseHostStream(qx_stdin);
	ReleaseHostStream(qx_stdout);
}

int qx_chdir(const char* path) {
	return QXVfsFileSystem::Get().ChangeDir(path);
}

int qx_ensure_path(const char* path) {
	return QXVfsFileSystem::Get().AffirmPath(path);
}

int qx_rmdir(const char* path) {
	return QXVfsFileSystem::Get().Rmdir(path);
}

int qx_remove(const char* path) {
	return QXVfsFileSystem::Get().Remove(path);
}

int qx_rename(const char* oldPath, const char* newPath) {
	return QXVfsFileSystem::Get().Rename(oldPath, newPath);
}

namespace {

void FillTimes(qx_stat_info& info, const struct stat& host) {
	info.time_changed = host.st_ctime;
	info.time_modified = host.st_mtime;
	info.time_accessed = host.st_atime;
}

} // namespace

// Bad arguments and a failed host stat give -1, but a path that a mounted archive lacks gives 0
// with exists at 0, so callers must look at exists as well as the result.
int qx_stat(const char* path, qx_stat_info* info) {
	if (!info) return -1;
	// The other fields are written only when something is found; otherwise they keep what the
	// caller had in them.
	info->exists = 0;
	if (!path) return -1;
	QXVfsFileSystem& fileSystem = QXVfsFileSystem::Get();
	std::string absolute = fileSystem.GetAbsoluteFilePath(path);

	// A mount takes precedence: once one covers the path, a name its archive lacks is not looked
	// for on the host.
	const QXVfsMountRef mount = fileSystem.FindMountForPath(absolute);
	if (!mount) {
		// a directory may be asked for with its slash; the root keeps its own
		if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
		struct stat host;
		if (stat(absolute.c_str(), &host) != 0) return -1;
		info->exists = 1;
		info->is_dir = S_ISDIR(host.st_mode) ? 1 : 0;
		// The cast keeps the low 32 bits: a host file of 4 GiB and 5 bytes gives size 5 and
		// full_size 4294967301.
		info->size = static_cast<uint32_t>(host.st_size);
		info->full_size = static_cast<uint64_t>(host.st_size);
		FillTimes(*info, host);
		return 0;
	}

	const std::optional<std::string> inArchive = mount->GetPathInArchive(absolute);
	if (!inArchive) return 0;
	// Entries take their times from the archive file itself, so even a mounted entry gives -1 once
	// that file can no longer be found on the host.
	struct stat archive;
	if (stat(mount->mPackage->GetArchivePath().c_str(), &archive) != 0) return -1;

	const std::string& archivePath = *inArchive;
	const QXVfsZipDirEntry* node = mount->mPackage->FindDir(archivePath.c_str());
	if (!node) return 0;
	// the name keeps a trailing '/' when the path ends in one
	size_t nameStart = 0;
	if (archivePath.size() > 1) {
		// Starting at the last character but one steps over a final slash: "a/b/" finds the slash
		// at 1 and gives the name "b/", and "a/b" gives "b".
		const size_t slash = archivePath.rfind('/', archivePath.size() - 2);
		if (slash != std::string::npos) nameStart = slash + 1;
	}
	const std::string name = archivePath.substr(nameStart);

	// A file is tried before a directory of the same name. An empty name or one ending in '/'
	// counts as a directory without another lookup, as FindDir has already found its node; any
	// other name is tried as a subdirectory with '/' added.
	if (const QXVfsZipFileEntry* file = node->FindFileEntry(name.data(), name.size())) {
		info->is_dir = 0;
		info->size = file->mUncompressedSize;
		info->full_size = file->mUncompressedSize;
	} else if (name.empty() || name.back() == '/' || node->FindSubDir((name + '/').data(), name.size() + 1)) {
		info->is_dir = 1;
		info->size = 0;
		info->full_size = 0;
	} else {
		return 0;
	}
	info->exists = 1;
	FillTimes(*info, archive);
	return 0;
}

QXVfsDirListing* qx_opendir() {
	QXVfsDirListing* listing = new QXVfsDirListing;
	listing->Open();
	return listing;
}

int qx_readdir(QXVfsDirListing* listing) {
	return listing && listing->ReadNext() ? 1 : 0;
}

const char* qx_direntry_name(QXVfsDirListing* listing) {
	return listing ? listing->GetEntryName() : nullptr;
}

int qx_direntry_is_dir(QXVfsDirListing* listing) {
	return listing && listing->IsDirectory() ? 1 : 0;
}

void qx_closedir(QXVfsDirListing* listing) {
	delete listing;
}

QXVfsHandle* qx_fopen(const char* path, const char* mode) {
	QXVfsHandle* handle = new QXVfsHandle;
	if (handle->Open(path, mode) != 0) {
		delete handle;
		return nullptr;
	}
	return handle;
}

// Unlike a failed qx_fopen, a failed reopen does not delete the handle: the caller still owns it
// and has to pass it to qx_fclose.
QXVfsHandle* qx_freopen(const char* path, const char* mode, QXVfsHandle* handle) {
	if (!handle) return nullptr;
	return handle->Reopen(path, mode) == 0 ? handle : nullptr;
}

QXVfsHandle* qx_tmpfile() {
	QXVfsHandle* handle = new QXVfsHandle;
	if (handle->OpenTemp() != 0) {
		delete handle;
		return nullptr;
	}
	return handle;
}

// A bare temporary name invites a race between choosing it and creating the
// file. The name handed out here belongs to a file already created with
// mkstemp, so nobody else can claim it first.
char* qx_tmpnam(char* buffer) {
	// Serves callers that pass no buffer. Each thread has its own, overwritten by that thread's
	// next such call.
	static thread_local char internal[L_tmpnam];
	char name[] = "/tmp/qx_XXXXXX";
	static_assert(sizeof name <= L_tmpnam, "temporary names must fit the caller's L_tmpnam buffer");
	const int descriptor = mkstemp(name);
	if (descriptor < 0) return nullptr;
	// Only the descriptor is given up. The empty file stays behind to hold the name, so removing
	// it falls to the caller.
	close(descriptor);
	char* result = buffer ? buffer : internal;
	memcpy(result, name, sizeof name);
	return result;
}

// The handle is deleted even when Close reports a failure, so it must not be used or closed again
// after this call.
int qx_fclose(QXVfsHandle* handle) {
	if (!handle) return 0;
	const int result = handle->Close();
	delete handle;
	return result;
}

int qx_fgetc(QXVfsHandle* handle) {
	return handle ? handle->GetChar() : EOF;
}

int qx_getc(QXVfsHandle* handle) {
	return qx_fgetc(handle);
}

char* qx_fgets(char* buffer, int size, QXVfsHandle* handle) {
	return handle ? handle->GetLine(buffer, size) : nullptr;
}

int qx_ungetc(int c, QXVfsHandle* handle) {
	return handle ? handle->UngetChar(c) : EOF;
}

size_t qx_fread(void* buffer, size_t size, size_t count, QXVfsHandle* handle) {
	return handle ? handle->Read(buffer, size, count) : 0;
}

namespace {

bool IsDecimalDigit(int c) {
	return c >= '0' && c <= '9';
}

bool IsHexDigit(int c) {
	return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Field readers for qx_fscanf. None skips leading white space. The character
// that ends a field is given back by seeking, so archive entries and host
// files behave alike; a read that met the end gives nothing back.
class ScanFieldReader {
public:
	explicit ScanFieldReader(QXVfsHandle* handle) : mHandle(handle) {}

	int Next() { return qx_getc(mHandle); }

	// Steps back one byte for each character that is not EOF: {'.', EOF} seeks back 1 and {'e',
	// '+', 'x'} seeks back 3. The list must hold the last characters read, with none left out
	// between them.
	void GiveBack(std::initializer_list<int> read) {
		int32_t count = 0;
		for (int c : read) count += c != EOF;
		if (count > 0) qx_fseek(mHandle, -count, SEEK_CUR);
	}

	void ReadCharacter(std::string& field) {
		const int c = Next();
		if (c != EOF) field += static_cast<char>(c);
	}

	void ReadDecimal(std::string& field) {
		for (int c = Next();; c = Next()) {
			if (c == '+' || c == '-' || IsDecimalDigit(c)) {
				field += static_cast<char>(c);
				continue;
			}
			GiveBack({c});
			return;
		}
	}

	// After a leading 0 one x, X or hex digit may follow, so "0x1F" and "01F" are both gathered
	// whole, while "0 " leaves "0" and gives the space back.
	void ReadHex(std::string& field) {
		int c = Next();
		if (!IsHexDigit(c)) return GiveBack({c});
		field += static_cast<char>(c);
		if (c == '0') {
			c = Next();
			if (!IsHexDigit(c) && c != 'x' && c != 'X') return GiveBack({c});
			field += static_cast<char>(c);
		}
		for (c = Next(); IsHexDigit(c); c = Next()) field += static_cast<char>(c);
		GiveBack({c});
	}

	void ReadFloat(std::string& field) {
		int c = Next();
		if (c == '+' || c == '-') {
			field += static_cast<char>(c);
			c = Next();
		}
		c = AppendDigits(field, c);
		if (c == '.') {
			const int next = Next();
			// The point is held back until a digit is seen after it: "3.x" leaves "3" in the field
			// and gives back both '.' and 'x'.
			if (!IsDecimalDigit(next)) return GiveBack({c, next});
			field += '.';
			c = AppendDigits(field, next);
		}
		if (c == 'e') {
			const int sign = Next();
			if (sign == '+' || sign == '-') {
				// An exponent joins the field only once it has a digit. For "2e+x" the field stays
				// "2" and three characters go back, so the next directive starts at 'e'.
				const int digit = Next();
				if (!IsDecimalDigit(digit)) return GiveBack({c, sign, digit});
				field += 'e';
				field += static_cast<char>(sign);
				c = AppendDigits(field, digit);
			} else if (IsDecimalDigit(sign)) {
				field += 'e';
				c = AppendDigits(field, sign);
			} else {
				return GiveBack({c, sign});
			}
		}
		GiveBack({c});
	}

	// white space ends a word and is consumed
	void ReadWord(std::string& field) {
		// A zero byte ends the word too, so the text copied out for %s holds none before its
		// terminator.
		for (int c = Next(); c != EOF && c != 0 && c != ' ' && c != '\t' && c != '\n'; c = Next()) {
			field += static_cast<char>(c);
		}
	}

private:
	QXVfsHandle* mHandle;

	// Takes a character already read and returns the first one that is not a digit, possibly EOF.
	// That character is still the caller's to use or give back.
	int AppendDigits(std::string& field, int c) {
		for (; IsDecimalDigit(c); c = Next()) field += static_cast<char>(c);
		return c;
	}
};

} // namespace

// An emulation of fscanf over qx_getc and qx_fseek, so that Lua's number
// reading works on archive entries too. Never returns -1: nothing stored is 0.
int qx_fscanf(QXVfsHandle* handle, const char* format, ...) {
	if (!handle || !format) return 0;
	va_list args;
	va_start(args, format);
	ScanFieldReader reader(handle);
	std::string field;
	field.reserve(1024);
	int count = 0;

	// A directive is handled in two steps: a reader gathers its characters from the handle, then
	// sscanf converts that text. For "%d" over "42 7" the field becomes "42", the space is given
	// back, and 42 is stored and counted. %s skips the second step and copies the word itself.
	for (const char* f = format; *f;) {
		if (qx_feof(handle)) break;

		if (*f != '%') {
			// literal text must match byte for byte, white space included
			const char* end = strchr(f, '%');
			if (!end) end = f + strlen(f);
			bool matched = true;
			// The cast makes a format byte such as 0xE9 compare as 233, in the range fgetc uses,
			// and keeps it from ever equalling EOF.
			for (; f < end && matched; ++f) matched = reader.Next() == static_cast<unsigned char>(*f);
			if (!matched) break;
			continue;
		}

		const char* directive = f++;
		const bool suppress = *f == '*';
		if (suppress) ++f;
		size_t width = 0;
		// Growth stops once the width reaches 100000, so a long run of digits cannot overflow it;
		// the most it can become is 999999.
		for (; IsDecimalDigit(*f); ++f) width = width < 100000 ? width * 10 + static_cast<size_t>(*f - '0') : width;
		// The 'l' is skipped only to find the conversion letter. It stays in the directive's text,
		// so "%lf" is read as 'f' here while sscanf still stores a double.
		if (*f == 'l') ++f;
		const char conversion = *f;
		if (!conversion) break;
		++f;

		field.clear();
		switch (conversion) {
		case 'c': reader.ReadCharacter(field); break;
		case 'd': case 'o': case 'u': reader.ReadDecimal(field); break;
		case 'e': case 'f': case 'g': case 'E': case 'G': reader.ReadFloat(field); break;
		case 'x': case 'X': reader.ReadHex(field); break;
		case 's': {
			reader.ReadWord(field);
			if (suppress) continue;
			char* destination = va_arg(args, char*);
			// With "%3s" and "hello", 3 characters are stored and the terminator makes 4 bytes.
			// Without a width the caller's buffer must have room for the whole word.
			const size_t stored = width > 0 && field.size() > width ? width : field.size();
			memcpy(destination, field.data(), stored);
			destination[stored] = 0;
			// An empty word still gets its terminator but is not counted.
			if (stored > 0) ++count;
			continue;
		}
		default:
			// %%, %i, %[ and the rest are not supported: the scan ends
			va_end(args);
			return count;
		}

		// Only this directive goes to the host: the rest of the format would
		// reach for pointers the caller never passed.
		const std::string single(directive, static_cast<size_t>(f - directive));
		// A suppressed directive must not take an argument, or each later value would land in the
		// wrong place. sscanf sees the '*' as well and leaves the null pointer alone.
		void* destination = suppress ? nullptr : va_arg(args, void*);
		const int converted = sscanf(field.c_str(), single.c_str(), destination);
		// An empty field makes sscanf return EOF, which ends the scan. A suppressed conversion
		// returns 0, so the scan goes on without counting it.
		if (converted == EOF) break;
		if (converted > 0) ++count;
	}
	va_end(args);
	return count;
}

size_t qx_fwrite(const void* buffer, size_t size, size_t count, QXVfsHandle* handle) {
	return handle ? handle->Write(buffer, size, count) : 0;
}

int qx_fputc(int c, QXVfsHandle* handle) {
	return handle ? handle->PutChar(c) : EOF;
}

int qx_fputs(const char* text, QXVfsHandle* handle) {
	return handle ? handle->PutString(text) : EOF;
}

int qx_fprintf(QXVfsHandle* handle, const char* format, ...) {
	va_list args;
	va_start(args, format);
	const int result = qx_vfprintf(handle, format, args);
	va_end(args);
	return result;
}

int qx_vfprintf(QXVfsHandle* handle, const char* format, va_list args) {
	return handle ? handle->PrintV(format, args) : -1;
}

int qx_fseek(QXVfsHandle* handle, int32_t offset, int origin) {
	return handle ? handle->Seek(offset, origin) : -1;
}

int qx_fseeko(QXVfsHandle* handle, int64_t offset, int origin) {
	return handle ? handle->Seek(offset, origin) : -1;
}

int32_t qx_ftell(QXVfsHandle* handle) {
	if (!handle) return -1;
	// Position 2147483647 still fits, and 2147483648 is the first refused. A negative result
	// passes through unchanged.
	const long position = handle->Tell();
	// as a 32-bit host does, refuse a position the result cannot hold
	if (position > INT32_MAX) {
		errno = EOVERFLOW;
		return -1;
	}
	return static_cast<int32_t>(position);
}

int64_t qx_ftello(QXVfsHandle* handle) {
	return handle ? handle->Tell() : -1;
}

int qx_feof(QXVfsHandle* handle) {
	return handle ? handle->IsAtEnd() : 0;
}

int qx_ferror(QXVfsHandle* handle) {
	return handle ? handle->HasError() : 0;
}

void qx_clearerr(QXVfsHandle* handle) {
	if (handle) handle->ClearError();
}

int qx_fflush(QXVfsHandle* handle) {
	return handle ? handle->Flush() : 0;
}

int qx_fileno(QXVfsHandle* handle) {
	return handle ? handle->GetDescriptor() : -1;
}

// A null handle counts as success here, as in qx_fflush and qx_fclose.
int qx_setvbuf(QXVfsHandle* handle, char* buffer, int mode, size_t size) {
	return handle ? handle->SetBuffering(buffer, mode, size) : 0;
}

namespace {

// Frees add nothing back, so this limits the bytes requested over time and not the memory in use.
std::atomic<size_t> sAllocationAllowance(SIZE_MAX);

// Whether the test seam lets this request through.
bool WithinAllowance(size_t size) {
	size_t allowance = sAllocationAllowance.load(std::memory_order_relaxed);
	if (allowance == SIZE_MAX) return true;
	// A failed exchange reloads the allowance, so the size is tested again against what other
	// threads have left. With 100 left, a request for 60 leaves 40; a second for 60 is refused and
	// spends nothing.
	do {
		if (size > allowance) return false;
	} while (!sAllocationAllowance.compare_exchange_weak(allowance, allowance - size, std::memory_order_relaxed));
	return true;
}

} // namespace

void qx_limit_allocations(size_t bytes) {
	sAllocationAllowance.store(bytes);
}

// Each call looks at the pool slot as it stands at that moment.
void* qx_malloc(size_t size) {
	// The request is charged before the allocator is tried, so its bytes stay spent even if the
	// allocation then fails.
	if (!WithinAllowance(size)) return nullptr;
	if (tlsf_pool_t* pool = tlsf_pool_slot()) return tlsf_pool_alloc(*pool, size);
	return malloc(size);
}

void* qx_calloc(size_t count, size_t size) {
	size_t bytes;
	// The allowance and the pool both work on one byte count, and a wrapped product would yield a
	// block smaller than the caller asked for.
	if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
	if (!WithinAllowance(bytes)) return nullptr;
	tlsf_pool_t* pool = tlsf_pool_slot();
	if (!pool) return calloc(count, size);
	void* block = tlsf_pool_alloc(*pool, bytes);
	if (block) memset(block, 0, bytes);
	return block;
}

void* qx_realloc(void* pointer, size_t size) {
	// The whole new size is charged, not the growth: going from 100 to 120 bytes spends 120. A
	// refusal here comes before the old block is touched, so it stays valid and the caller's.
	if (!WithinAllowance(size)) return nullptr;
	if (tlsf_pool_t* pool = tlsf_pool_slot()) return tlsf_pool_resize(*pool, pointer, size);
	return realloc(pointer, size);
}

void qx_free(void* pointer) {
	// The slot as it stands now picks the allocator, not the block's origin. With no pool
	// installed, the pointer must therefore be null or come from the host's allocator.
	if (tlsf_pool_t* pool = tlsf_pool_slot()) return tlsf_pool_release(*pool, pointer);
	free(pointer);
}

qx_mutex* qx_mutex_new() {
	// from the host allocator, never a pool: the file system's lock exists before any pool
	qx_mutex* mutex = static_cast<qx_mutex*>(calloc(1, sizeof(qx_mutex)));
	if (mutex) pthread_mutex_init(&mutex->mutex, nullptr);
	return mutex;
}

// No thread may hold the mutex any more. The host's free pairs with the calloc in qx_mutex_new;
// qx_free could hand the block to a pool that never made it.
void qx_mutex_free(qx_mutex* mutex) {
	if (!mutex) return;
	pthread_mutex_destroy(&mutex->mutex);
	free(mutex);
}

// Neither this nor qx_mutex_unlock checks for null, so a caller must test what qx_mutex_new
// returned. The result is 0 or a pthread error number.
int qx_mutex_lock(qx_mutex* mutex) {
	return pthread_mutex_lock(&mutex->mutex);
}

int qx_mutex_unlock(qx_mutex* mutex) {
	return pthread_mutex_unlock(&mutex->mutex);
}
