/*
 * Both print calls hand their arguments to one va_list function, which writes to the given file
 * handle, or to standard output when the handle is null.
 */
#include "qx-vfs/QXLogOut.h"

#include "qx-vfs/qx_functions.h"

#include <cstdio>

void QXLogOut::Print(const char* format, ...) {
	va_list args;
	va_start(args, format);
	PrintToV(nullptr, format, args);
	va_end(args);
}

void QXLogOut::PrintTo(QXVfsHandle* file, const char* format, ...) {
	va_list args;
	va_start(args, format);
	PrintToV(file, format, args);
	va_end(args);
}

void QXLogOut::PrintToV(QXVfsHandle* file, const char* format, va_list args) {
	if (file) {
		qx_vfprintf(file, format, args);
	} else {
		vprintf(format, args);
	}
}
