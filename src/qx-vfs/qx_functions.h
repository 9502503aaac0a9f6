#ifndef QX_FUNCTIONS_H
#define QX_FUNCTIONS_H

// The engine's stand-ins for the host's stdio, directory, allocator and
// mutex functions. Every file the engine and its libraries open goes through
// here and so through the virtual file system and its mounted archives.
// Each function keeps the contract and failure values of the host function it
// replaces; a null handle is accepted everywhere.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class QXVfsHandle;
class QXVfsDirListing;
struct qx_mutex;

struct qx_stat_info {
	int32_t exists;
	int32_t is_dir;
	int64_t time_changed;
	int64_t time_modified;
	int64_t time_accessed;
	// the low 32 bits of the size
	uint32_t size;
	// the whole size, which tells a host file past 4 GiB from a small one
	uint64_t full_size;
};

extern QXVfsHandle* qx_stderr;
extern QXVfsHandle* qx_stdin;
extern QXVfsHandle* qx_stdout;

void qx_startup();
void qx_shutdown();

// paths and directories
int qx_chdir(const char* path);
int qx_ensure_path(const char* path);
int qx_rmdir(const char* path);
int qx_remove(const char* path);
int qx_rename(const char* oldPath, const char* newPath);
int qx_stat(const char* path, qx_stat_info* info);
QXVfsDirListing* qx_opendir();
int qx_readdir(QXVfsDirListing* listing);
const char* qx_direntry_name(QXVfsDirListing* listing);
int qx_direntry_is_dir(QXVfsDirListing* listing);
void qx_closedir(QXVfsDirListing* listing);

// files
QXVfsHandle* qx_fopen(const char* path, const char* mode);
QXVfsHandle* qx_freopen(const char* path, const char* mode, QXVfsHandle* handle);
QXVfsHandle* qx_tmpfile();
char* qx_tmpnam(char* buffer);
int qx_fclose(QXVfsHandle* handle);
int qx_fgetc(QXVfsHandle* handle);
int qx_getc(QXVfsHandle* handle);
char* qx_fgets(char* buffer, int size, QXVfsHandle* handle);
int qx_ungetc(int c, QXVfsHandle* handle);
size_t qx_fread(void* buffer, size_t size, size_t count, QXVfsHandle* handle);
int qx_fscanf(QXVfsHandle* handle, const char* format, ...);
size_t qx_fwrite(const void* buffer, size_t size, size_t count, QXVfsHandle* handle);
int qx_fputc(int c, QXVfsHandle* handle);
int qx_fputs(const char* text, QXVfsHandle* handle);
int qx_fprintf(QXVfsHandle* handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
int qx_vfprintf(QXVfsHandle* handle, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
// qx_fseek and qx_ftell keep a 32-bit host's positions (a tell past 2 GiB
// fails with EOVERFLOW); the 'o' forms take and give whole 64-bit ones.
int qx_fseek(QXVfsHandle* handle, int32_t offset, int origin);
int qx_fseeko(QXVfsHandle* handle, int64_t offset, int origin);
int32_t qx_ftell(QXVfsHandle* handle);
int64_t qx_ftello(QXVfsHandle* handle);
int qx_feof(QXVfsHandle* handle);
int qx_ferror(QXVfsHandle* handle);
void qx_clearerr(QXVfsHandle* handle);
int qx_fflush(QXVfsHandle* handle);
int qx_fileno(QXVfsHandle* handle);
int qx_setvbuf(QXVfsHandle* handle, char* buffer, int mode, size_t size);

// memory: from the process-wide pool when one is installed, else the host's
void* qx_malloc(size_t size);
void* qx_calloc(size_t count, size_t size);
void* qx_realloc(void* pointer, size_t size);
void qx_free(void* pointer);
// Test seam: once this many more bytes have been asked of qx_malloc,
// qx_calloc and qx_realloc, they refuse (null) as when memory runs out;
// SIZE_MAX lifts the limit.
void qx_limit_allocations(size_t bytes);

// a plain, non-recursive host mutex
qx_mutex* qx_mutex_new();
void qx_mutex_free(qx_mutex* mutex);
int qx_mutex_lock(qx_mutex* mutex);
int qx_mutex_unlock(qx_mutex* mutex);

#endif
