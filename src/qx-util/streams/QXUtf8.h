#ifndef QX_UTF8_H
#define QX_UTF8_H

#include <cstdint>

// Decodes the UTF-8 sequence at text[*index] and advances *index past it.
// No validation: malformed input decodes by the same formula over the bytes
// consumed, and the index always advances by at least one byte (at most six).
// At the terminating NUL it returns 0 and advances by one without reading on.
uint32_t utf8_next_codepoint(const char* text, int* index);

// The code point of the well-formed UTF-8 sequence at p, and the byte past
// it; null where the bytes up to end are not UTF-8 (overlong forms,
// surrogates and code points past U+10FFFF included).
const unsigned char* utf8_next_checked(const unsigned char* p, const unsigned char* end, uint32_t& codePoint);

#endif
