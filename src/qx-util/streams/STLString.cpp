/*
 * Adds slicing, escaping, formatting and base64 to the standard string. Formatted text passes
 * through a QXFormatBuffer before it is appended, and printable relies on utf8_next_checked to
 * tell characters from stray bytes. The base64 pair runs the codec streams over in-memory ones, so
 * the order of opening, closing and rewinding matters there.
 */
#include "qx-util/streams/STLString.h"

#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/streams/QXFormatBuffer.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/streams/QXUtf8.h"

#include <cstdio>
#include <cstring>

// Null becomes an empty text; std::string itself may not be built from a null pointer.
STLString::STLString(const char* text) :
	std::string(text ? text : "") {
}

STLString::STLString(const char* chars, unsigned long length) :
	std::string(chars, length) {
}

STLString::STLString(const std::string& other) :
	std::string(other) {
}

STLString STLString::slice(uint32_t first, uint32_t last) const {
	// substr throws for a start past the end, so that case returns early; first equal to size()
	// passes and gives an empty text.
	if (first > size()) return STLString();
	// the count wraps like the engine's 32-bit arithmetic, then clips to the rest
	const uint32_t count = last - first;
	return STLString(substr(first, count));
}

STLString STLString::printable(const char* text) {
	STLString printable;
	if (!text) return printable;
	const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
	const unsigned char* const end = c + strlen(text);
	while (c < end) {
		uint32_t codePoint = 0;
		const unsigned char* next = utf8_next_checked(c, end, codePoint);
		if (!next) {
			// a byte of no UTF-8 character: a terminal may take it alone (0x9B
			// starts a control sequence in 8-bit mode)
			printable.append_format("\\x%02x", *c++);
			// Only the one byte is skipped, so decoding resumes at the next: C3 followed by "("
			// prints as \xc3 and then the bracket.
			continue;
		}
		if (codePoint == '\n') {
			printable.append("\\n");
		} else if (codePoint == '\t') {
			printable.append("\\t");
		} else if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
			// U+0080 to U+009F as well: controls a terminal obeys
			printable.append_format("\\u%04x", codePoint);
		} else {
			printable.append(reinterpret_cast<const char*>(c), static_cast<size_t>(next - c));
		}
		c = next;
	}
	return printable;
}

uint8_t STLString::hex_digit_value(uint32_t character) {
	if (character >= '0' && character <= '9') return static_cast<uint8_t>(character - '0');
	if (character >= 'a' && character <= 'f') return static_cast<uint8_t>(character - 'a' + 10);
	if (character >= 'A' && character <= 'F') return static_cast<uint8_t>(character - 'A' + 10);
	return 255;
}

void STLString::append_format(const char* format, ...) {
	va_list args;
	va_start(args, format);
	append_format_args(format, args);
	va_end(args);
}

void STLString::append_format_args(const char* format, va_list args) {
	QXFormatBuffer buffer;
	if (buffer.Format(format, args) < 0) return;
	// Appended as zero-terminated text, so a zero byte formatted into it ends what is added.
	append(buffer.Text());
}

void STLString::assign_base64_of(const void* bytes, uint32_t size) {
	clear();
	if (size == 0) return;

	// Declared before the writer, so it is destroyed after the writer that borrows it.
	QXMemStream text;
	QXBase64Writer writer;
	writer.Open(&text);
	writer.WriteBytes(bytes, size);
	writer.Close();

	// Writing moved the cursor to the end, and ReadToString starts at the cursor, so without the
	// rewind the result would be empty.
	text.Seek(0, SEEK_SET);
	assign(text.ReadToString(text.GetLength()));
}

// The buffer needs room for size bytes, the most the reader is asked for.
void STLString::decode_base64_into(void* buffer, uint32_t size) const {
	QXByteStream text;
	const uint32_t length = static_cast<uint32_t>(this->size());
	// the byte stream only reads here, the cast never leads to a write
	text.SetBuffer(const_cast<char*>(data()), length, length);

	QXBase64Reader reader;
	reader.Open(&text);
	reader.ReadBytes(buffer, size);
	reader.Close();
}
