/*
 * Prints a failed assertion's details to stderr, flushes them, then aborts the process without
 * returning.
 */
#include "qx-base/QXAssert.h"

#include <cstdio>
#include <cstdlib>

void qx_assert_failed(const char* condition, const char* function, const char* file, int line) {
	fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", condition, function, file, line);
	fflush(stderr);
	abort();
}
