#ifndef QX_LOG_OUT_H
#define QX_LOG_OUT_H

#include <cstdarg>

class QXVfsHandle;

// printf-style console output, to standard output or to a qx_ file handle.
// Output errors are ignored.
class QXLogOut {
public:
	static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
	static void PrintTo(QXVfsHandle* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
	static void PrintToV(QXVfsHandle* file, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
};

#endif
