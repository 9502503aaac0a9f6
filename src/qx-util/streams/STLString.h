#ifndef STL_STRING_H
#define STL_STRING_H

#include <cstdarg>
#include <cstdint>
#include <string>

// The engine's text type: a standard byte string with a few helpers.
class STLString : public std::string {
public:
	STLString() = default;
	STLString(const char* text);
	STLString(const char* chars, unsigned long length);
	STLString(const std::string& other);
	STLString(const STLString& other) = default;
	STLString(STLString&& other) = default;
	~STLString() = default;

	STLString& operator=(const STLString& other) = default;
	STLString& operator=(STLString&& other) = default;

	const char* str() const { return c_str(); }
	operator const char*() const { return c_str(); }

	// Characters first .. last-1; a last past the end or before first gives the rest.
	STLString slice(uint32_t first, uint32_t last) const;

	// The text as a notice prints it: control characters, which a terminal
	// would obey (escapes, line breaks that fake a line of ours), C1's in
	// UTF-8 too, written as JSON escapes; a byte that is no part of a UTF-8
	// character as \xNN. For names and values from outside.
	static STLString printable(const char* text);

	// 0-15 for a hex digit of either case, 255 for anything else.
	static uint8_t hex_digit_value(uint32_t character);

	void append_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
	void append_format_args(const char* format, va_list args);

	void assign_base64_of(const void* bytes, uint32_t size);
	void decode_base64_into(void* buffer, uint32_t size) const;
};

#endif
