#ifndef QX_ASSERT_H
#define QX_ASSERT_H

// Always-on assertion: broken invariants stop the process in every build,
// with the condition text, the function and the source it was found in.
[[noreturn]] void qx_assert_failed(const char* condition, const char* function, const char* file, int line);

#define QX_ASSERT(condition) \
	((condition) ? (void)0 : qx_assert_failed(#condition, __func__, __FILE__, __LINE__))

#endif
