/*
 * Declares printf-style printing whose arguments the compiler checks against the format.
 */
#ifndef QX_LOG_OUT_H
#define QX_LOG_OUT_H

#include <cstdarg>

// printf-style console output.
class QXLogOut {
public:
	static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

#endif
