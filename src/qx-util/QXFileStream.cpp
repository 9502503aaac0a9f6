#include "qx-util/QXFileStream.h"

#include "qx-util/QXFileTools.h"
#include "qx-vfs/QXVfsHandle.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>

namespace {

struct OpenMode {
	const char* existing;
	const char* missing;
	uint32_t caps;
	bool affirmPath;
};

constexpr uint32_t RW = QXStream::CAPS_READ | QXStream::CAPS_WRITE | QXStream::CAPS_SEEK;

// Write mode opens "rb+": it writes into an existing file without
// truncating it, and never creates one.
const OpenMode OPEN_MODES[] = {
	{ "a+", "a+", RW, false },
	{ "rb", "rb", QXStream::CAPS_READ | QXStream::CAPS_SEEK, false },
	{ "rb+", "rb+", RW, false },
	{ "rb+", "wb+", RW, true },
	{ "wb+", "wb+", RW, true },
	{ "rb+", "rb+", QXStream::CAPS_WRITE | QXStream::CAPS_SEEK, false },
};

} // namespace

QXFileStream::QXFileStream() :
	mHandle(nullptr),
	mLength(0),
	mCaps(0),
	mAppending(false),
	mCursorKnown(false),
	mCursor(0) {
}

QXFileStream::~QXFileStream() {
	Close();
}

bool QXFileStream::Open(const char* fileName, uint32_t mode) {
	Close();
	if (!fileName || !fileName[0]) return false;
	if (mode >= sizeof(OPEN_MODES) / sizeof(OPEN_MODES[0])) return false;

	qx_stat_info info;
	const bool exists = QXFileTools::GetFileStat(fileName, &info) && info.exists;
	const OpenMode& openMode = OPEN_MODES[mode];
	const char* how = exists ? openMode.existing : openMode.missing;

	// a file truncated here starts empty, and gets its folders first
	const bool fresh = how[0] == 'w';
	if (openMode.affirmPath && how[0] == 'w') {
		if (!QXFileTools::AffirmPath(QXFileTools::StripFileName(fileName))) return false;
	}

	mHandle = qx_fopen(fileName, how);
	if (!mHandle) return false;
	// an archive entry opens for reading whatever follows the 'r', so a
	// writing mode must be refused here rather than come back read-only
	if ((openMode.caps & CAPS_WRITE) && mHandle->IsArchiveEntry()) {
		qx_fclose(mHandle);
		mHandle = nullptr;
		return false;
	}

	// The length is the opened file's: the name may have led elsewhere when
	// it was looked up (a mount replaced or gone meanwhile, on another
	// thread), and a reader must get the whole of what it opened. Past what
	// a 32-bit length says, the length is unknown rather than the size
	// modulo 4 GiB, so no reader takes a part for the whole.
	uint64_t length = 0;
	if (!fresh && !mHandle->GetLength(length)) length = exists ? info.full_size : 0;
	mLength = length >= UNKNOWN_LENGTH ? UNKNOWN_LENGTH : static_cast<uint32_t>(length);
	mCaps = openMode.caps;
	mAppending = how[0] == 'a';
	mCursorKnown = !mAppending;
	mCursor = 0;
	return true;
}

bool QXFileStream::OpenForRead(const char* fileName) {
	return Open(fileName, READ);
}

bool QXFileStream::OpenForWrite(const char* fileName) {
	return Open(fileName, READ_WRITE_NEW);
}

bool QXFileStream::Close() {
	const bool closed = !mHandle || qx_fclose(mHandle) == 0;
	mHandle = nullptr;
	mLength = 0;
	mCaps = 0;
	mCursorKnown = false;
	return closed;
}

int QXFileStream::GetDescriptor() {
	return mHandle ? qx_fileno(mHandle) : -1;
}

void QXFileStream::Flush() {
	if (mHandle) qx_fflush(mHandle);
}

uint32_t QXFileStream::GetCapabilities() {
	return mHandle ? mCaps : 0;
}

uint32_t QXFileStream::GetCursor() {
	return mCursorKnown ? mCursor : static_cast<uint32_t>(qx_ftell(mHandle));
}

uint32_t QXFileStream::GetLength() {
	return mLength;
}

uint32_t QXFileStream::ReadBytes(void* buffer, uint32_t size) {
	const uint32_t read = static_cast<uint32_t>(qx_fread(buffer, 1, size, mHandle));
	mCursor += read;
	return read;
}

int QXFileStream::SetCursor(uint32_t offset) {
	const int result = qx_fseek(mHandle, static_cast<int32_t>(offset), SEEK_SET);
	mCursorKnown = result == 0 && mHandle && !mAppending;
	mCursor = offset;
	return result;
}

uint32_t QXFileStream::WriteBytes(const void* buffer, uint32_t size) {
	const uint32_t written = static_cast<uint32_t>(qx_fwrite(buffer, 1, size, mHandle));
	mCursor += written;
	if (written < size) mCursorKnown = false;
	// a failed position report (-1) leaves the length unknown
	mLength = std::max(mLength, GetCursor());
	return written;
}
