#include "qx-util/streams/QXFormatBuffer.h"

#include "qx-vfs/qx_functions.h"

#include <cstdio>

namespace {

// A formatter that keeps failing (say, an unconvertible wide character) would
// otherwise double the buffer forever.
constexpr size_t FAILURE_GROWTH_LIMIT = 1 << 20;

} // namespace

QXFormatBuffer::QXFormatBuffer() :
	mHeap(nullptr),
	mBuffer(mStack),
	mSize(STACK_SIZE) {
	mStack[0] = 0;
}

QXFormatBuffer::~QXFormatBuffer() {
	qx_free(mHeap);
}

bool QXFormatBuffer::Grow(size_t size) {
	char* grown = static_cast<char*>(mHeap ? qx_realloc(mHeap, size) : qx_malloc(size));
	if (!grown) return false;
	mHeap = grown;
	mBuffer = grown;
	mSize = size;
	return true;
}

int QXFormatBuffer::Format(const char* format, va_list args) {
	for (;;) {
		va_list copy;
		va_copy(copy, args);
		const int len = vsnprintf(mBuffer, mSize, format, copy);
		va_end(copy);

		// The length one short of the buffer counts as not fitting too: the
		// engine always did that, and callers see only the text, never the size.
		size_t next;
		if (len < 0 || static_cast<size_t>(len) == mSize || static_cast<size_t>(len) + 1 == mSize) {
			if (len < 0 && mSize >= FAILURE_GROWTH_LIMIT) return -1;
			next = mSize * 2;
		} else if (static_cast<size_t>(len) > mSize) {
			next = static_cast<size_t>(len);
		} else {
			return len;
		}
		if (!Grow(next)) return -1;
	}
}
