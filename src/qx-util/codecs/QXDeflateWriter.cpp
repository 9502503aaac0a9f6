/*
 * Compresses written bytes with zlib and hands the result to a target stream in pieces of at most
 * 2048 bytes. Open starts the deflater, WriteBytes feeds it without flushing, and Close finishes
 * the data and frees the deflater. The cursor counts uncompressed bytes accepted, not bytes sent
 * to the target.
 */
#include "qx-util/codecs/QXDeflateWriter.h"

#include "qx-vfs/QXLogOut.h"
#include "qx-util/codecs/QXZip.h"
#include "qx-vfs/QXZlibMemory.h"

#include <cstring>

namespace {

constexpr uint32_t OUTPUT_SIZE = 2048;

} // namespace

QXDeflateWriter::QXDeflateWriter() :
	mTarget(nullptr),
	mCursor(0),
	mLevel(9),
	mWindowBits(-15),
	mFailed(false) {
	memset(&mDeflater, 0, sizeof(mDeflater));
}

QXDeflateWriter::~QXDeflateWriter() {
	Close();
}

void QXDeflateWriter::SetCompressionLevel(int level) {
	mLevel = level;
}

void QXDeflateWriter::SetWindowBits(int windowBits) {
	mWindowBits = windowBits;
}

uint32_t QXDeflateWriter::GetCapabilities() {
	return mTarget ? CAPS_WRITE : 0;
}

uint32_t QXDeflateWriter::GetCursor() {
	return mCursor;
}

uint32_t QXDeflateWriter::GetLength() {
	return mCursor;
}

bool QXDeflateWriter::Open(QXStream* target) {
	Close();
	if (!target) return false;

	if (QXZlibMemory::StartDeflate(mDeflater, mLevel, mWindowBits) != Z_OK) return false;
	// Set only once the deflater has started, because Close takes a non-null target to mean there
	// is a deflater to end.
	mTarget = target;
	mFailed = false;
	return true;
}

void QXDeflateWriter::Close() {
	if (!mTarget) return;
	// Finishing may itself fail on the target. The flag is left as it is by Close, so HasFailed
	// still answers afterwards, until the next successful Open.
	if (!mFailed) Deflate(nullptr, 0, Z_FINISH);
	deflateEnd(&mDeflater);
	memset(&mDeflater, 0, sizeof(mDeflater));
	mCursor = 0;
	mTarget = nullptr;
}

uint32_t QXDeflateWriter::WriteBytes(const void* buffer, uint32_t size) {
	if (!mTarget || mFailed || size == 0) return 0;
	return Deflate(buffer, size, Z_NO_FLUSH);
}

uint32_t QXDeflateWriter::Deflate(const void* buffer, uint32_t size, int flush) {
	mDeflater.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
	mDeflater.avail_in = size;

	uint8_t output[OUTPUT_SIZE];
	// A full buffer may mean more output is waiting, so the loop goes round again: 5000 bytes
	// leave as 2048, 2048 and 904.
	do {
		mDeflater.next_out = output;
		mDeflater.avail_out = OUTPUT_SIZE;
		const int status = deflate(&mDeflater, flush);

		const uint32_t produced = OUTPUT_SIZE - mDeflater.avail_out;
		if (produced && mTarget->WriteBytes(output, produced) < produced) {
			// The input is consumed but its compressed form is lost: none of
			// it counts as accepted, and nothing after it can be decoded.
			mFailed = true;
			mDeflater.avail_in = 0;
			return 0;
		}
		// a full buffer followed by nothing more to give is no error
		if (status != Z_OK && status != Z_BUF_ERROR) {
			if (status != Z_STREAM_END) QXLogOut::Print("%s\n", QXZip::ErrorText(status));
			break;
		}
	} while (mDeflater.avail_out == 0);

	const uint32_t accepted = size - mDeflater.avail_in;
	mCursor += accepted;
	return accepted;
}
