#ifndef QX_FORMAT_BUFFER_H
#define QX_FORMAT_BUFFER_H

#include <cstdarg>
#include <cstddef>

// The printf growth rule shared by stream printing and string appending:
// format on the stack first, and move to the heap only for long texts.
class QXFormatBuffer {
public:
	static constexpr size_t STACK_SIZE = 1024;

	QXFormatBuffer();
	~QXFormatBuffer();
	QXFormatBuffer(const QXFormatBuffer&) = delete;
	QXFormatBuffer& operator=(const QXFormatBuffer&) = delete;

	// Formats into the buffer, growing it until the text fits. Returns the
	// text's length, or -1 when the formatter keeps failing or memory runs out.
	int Format(const char* format, va_list args);

	const char* Text() const { return mBuffer; }
	size_t Capacity() const { return mSize; }

private:
	bool Grow(size_t size);

	char mStack[STACK_SIZE];
	char* mHeap;
	char* mBuffer;
	size_t mSize;
};

#endif
