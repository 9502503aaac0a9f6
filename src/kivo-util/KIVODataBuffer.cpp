#include "kivo-util/KIVODataBuffer.h"

#include "qx-util/QXByteStream.h"
#include "qx-util/QXDeflateReader.h"
#include "qx-util/QXFileStream.h"
#include "qx-util/QXMemStream.h"

#include <cctype>
#include <cstring>

namespace {

// Holds the buffer's mutex for one scope.
class ScopedEnter {
public:
	explicit ScopedEnter(KIVOLazyMutex& mutex) : mMutex(mutex) { mMutex.Enter(); }
	~ScopedEnter() { mMutex.Leave(); }
	ScopedEnter(const ScopedEnter&) = delete;
	ScopedEnter& operator=(const ScopedEnter&) = delete;

private:
	KIVOLazyMutex& mMutex;
};

} // namespace

KIVODataBuffer::KIVODataBuffer() {}

KIVODataBuffer::~KIVODataBuffer() {
	ScopedEnter lock(mMutex);
	mBytes.Clear();
}

void KIVODataBuffer::ReallocBytes(size_t size) {
	mBytes.Clear();
	mBytes.Init(static_cast<uint32_t>(size));
}

void KIVODataBuffer::TakeBytes(QXMemStream& stream) {
	ReallocBytes(stream.GetLength());
	stream.Seek(0, SEEK_SET);
	if (mBytes.Size()) stream.ReadBytes(mBytes.Data(), mBytes.Size());
}

void KIVODataBuffer::AssignBytes(const void* bytes, size_t size) {
	// sizes are 32-bit throughout the streams; refuse what would not fit
	if (size > UINT32_MAX) return;

	ScopedEnter lock(mMutex);
	ReallocBytes(size);
	if (size && mBytes.Data()) memcpy(mBytes.Data(), bytes, size);
}

size_t KIVODataBuffer::LockBytes(void** bytes, size_t* size) {
	mMutex.Enter();
	if (bytes) *bytes = mBytes.Data();
	if (size) *size = mBytes.Size();
	return mBytes.Size();
}

void KIVODataBuffer::UnlockBytes() {
	mMutex.Leave();
}

void KIVODataBuffer::Clear() {
	ScopedEnter lock(mMutex);
	mBytes.Clear();
}

bool KIVODataBuffer::LoadFromFile(const char* fileName) {
	QXFileStream in;
	if (!in.Open(fileName, QXFileStream::READ)) return false;

	ScopedEnter lock(mMutex);
	const uint32_t length = in.GetLength();
	ReallocBytes(length);
	if (length) in.ReadBytes(mBytes.Data(), length);
	return true;
}

bool KIVODataBuffer::SaveToFile(const char* fileName) {
	QXFileStream out;
	if (!out.Open(fileName, QXFileStream::READ_WRITE_NEW)) return false;

	ScopedEnter lock(mMutex);
	if (mBytes.Size()) out.WriteBytes(mBytes.Data(), mBytes.Size());
	return true;
}

bool KIVODataBuffer::InflateBytes(int windowBits) {
	QXDeflateReader inflater;
	inflater.SetWindowBits(windowBits);
	return DecodeThrough(inflater);
}

bool KIVODataBuffer::DecodeThrough(QXStreamReader& reader) {
	ScopedEnter lock(mMutex);

	QXByteStream source;
	source.SetBuffer(mBytes.Data(), mBytes.Size(), mBytes.Size());
	reader.Open(&source);

	QXMemStream decoded;
	decoded.WriteStream(reader);
	reader.Close();

	TakeBytes(decoded);
	return true;
}

bool KIVODataBuffer::EncodeThrough(QXStreamWriter& writer) {
	ScopedEnter lock(mMutex);

	QXMemStream encoded;
	writer.Open(&encoded);
	if (mBytes.Size()) writer.WriteBytes(mBytes.Data(), mBytes.Size());
	writer.Close();

	TakeBytes(encoded);
	return true;
}

bool KIVODataBuffer::HasCompressedExtension(const char* fileName) {
	if (!fileName) return false;
	const size_t length = strlen(fileName);
	if (length < 4) return false;

	char tail[5];
	for (size_t i = 0; i < 4; ++i) {
		tail[i] = static_cast<char>(tolower(static_cast<unsigned char>(fileName[length - 4 + i])));
	}
	tail[4] = 0;
	return strcmp(tail, ".zip") == 0 || strcmp(tail + 1, ".gz") == 0;
}
