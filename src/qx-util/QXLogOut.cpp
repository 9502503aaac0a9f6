/*
 * Formats its variable arguments with vprintf and writes them to standard output.
 */
#include "qx-util/QXLogOut.h"

#include <cstdio>

void QXLogOut::Print(const char* format, ...) {
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
}
