#include "qx-util/files/QXFileStream.h"

#include "qx-util/files/QXFileTools.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/QXVfsHandle.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <cinttypes>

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
	mReachReported(false),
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
	// thread), and a reader must get the whole of what it opened.
	uint64_t length = 0;
	if (!fresh && !mHandle->GetLength(length)) length = exists ? info.full_size : 0;
	mLength = length;
	mCaps = openMode.caps;
	mAppending = how[0] == 'a';
	mCursorKnown = !mAppending;
	mReachReported = false;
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
	const uint64_t position = Position();
	// a failed report (-1) is the failure value; reads and writes keep a
	// cursor past REACH from happening
	return position > UNKNOWN_LENGTH ? UNKNOWN_LENGTH : static_cast<uint32_t>(position);
}

// Past what a 32-bit length says, the length is unknown rather than the size
// modulo 4 GiB, so no reader takes a part for the whole.
uint32_t QXFileStream::GetLength() {
	return mLength >= UNKNOWN_LENGTH ? UNKNOWN_LENGTH : static_cast<uint32_t>(mLength);
}

// A file longer than a length can say is still sought in as far as a cursor
// counts.
uint32_t QXFileStream::GetSeekableLength() {
	if (mLength == UINT64_MAX) return UNKNOWN_LENGTH;
	return mLength > REACH ? REACH : static_cast<uint32_t>(mLength);
}

bool QXFileStream::AtEnd() {
	const uint32_t cursor = GetCursor();
	return cursor == GetLength() || cursor == REACH;
}

uint64_t QXFileStream::Position() {
	if (mCursorKnown) return mCursor;
	const int64_t position = qx_ftello(mHandle);
	return position < 0 ? UINT64_MAX : static_cast<uint64_t>(position);
}

uint32_t QXFileStream::WithinReach(uint64_t position, uint32_t size, const char* access) {
	// where the file cannot tell, the host's own failure answers
	if (position == UINT64_MAX) return size;
	const uint64_t room = position >= REACH ? 0 : REACH - position;
	if (size <= room) return size;
	if (!mReachReported && mHandle) {
		QXLogOut::Print("QXFileStream: a stream counts positions up to %u; the %s from %" PRIu64 " stops there\n", REACH,
			access, position);
		mReachReported = true;
	}
	return static_cast<uint32_t>(room);
}

uint32_t QXFileStream::ReadBytes(void* buffer, uint32_t size) {
	if (!mCursorKnown || mCursor + size > REACH) size = WithinReach(Position(), size, "read");
	const uint32_t read = static_cast<uint32_t>(qx_fread(buffer, 1, size, mHandle));
	mCursor += read;
	return read;
}

int QXFileStream::SetCursor(uint32_t offset) {
	const int result = offset > REACH ? -1 : qx_fseeko(mHandle, offset, SEEK_SET);
	mCursorKnown = result == 0 && mHandle && !mAppending;
	mCursor = offset;
	return result;
}

uint32_t QXFileStream::WriteBytes(const void* buffer, uint32_t size) {
	// an appending write lands at the end, wherever the cursor stands
	size = WithinReach(mAppending ? mLength : Position(), size, "write");
	const uint32_t written = size ? static_cast<uint32_t>(qx_fwrite(buffer, 1, size, mHandle)) : 0;
	mCursor += written;
	if (written < size) mCursorKnown = false;
	// a failed position report leaves the length unknown
	mLength = std::max(mLength, Position());
	return written;
}
