/*
 * Connects a data buffer to the generic stream interface through an adapter that holds just a raw
 * pointer and a cursor. Open keeps an owning reference beside that pointer, and Close drops both.
 * Reads, writes and length queries go through WithBytes, which builds a temporary view of the
 * bytes for each call.
 */
#include "kivo-util/KIVODataBufferStream.h"

KIVODataBufferStream::KIVODataBufferStream() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

KIVODataBufferStream::~KIVODataBufferStream() {
	Close();
}

void KIVODataBufferStream::LockedBytes::Attach(KIVODataBuffer* buffer) {
	mBuffer = buffer;
	mCursor = 0;
}

template <typename ACTION>
uint32_t KIVODataBufferStream::LockedBytes::WithBytes(ACTION action) {
	void* bytes = nullptr;
	size_t size = 0;
	if (!mBuffer || !mBuffer->LockBytes(&bytes, &size)) return 0;
	// a buffer never holds more than 32-bit sizes; capacity is the size, so
	// writes overwrite in place and never grow it
	const uint32_t length = static_cast<uint32_t>(size);
	QXByteStream view;
	view.SetBuffer(bytes, length, length);
	view.SetCursor(mCursor);
	const uint32_t result = action(view);
	// The view ends with this call, so its position is kept for the next: a full 4-byte read from
	// 0 leaves 4.
	mCursor = view.GetCursor();
	mBuffer->UnlockBytes();
	return result;
}

uint32_t KIVODataBufferStream::LockedBytes::GetCapabilities() {
	return mBuffer ? (CAPS_READ | CAPS_WRITE | CAPS_SEEK) : 0;
}

uint32_t KIVODataBufferStream::LockedBytes::GetLength() {
	return WithBytes([](QXByteStream& view) { return view.GetLength(); });
}

uint32_t KIVODataBufferStream::LockedBytes::ReadBytes(void* buffer, uint32_t size) {
	return WithBytes([=](QXByteStream& view) { return view.ReadBytes(buffer, size); });
}

// The offset is stored unchecked and without the lock; the next WithBytes applies it to whatever
// size the buffer then has.
int KIVODataBufferStream::LockedBytes::SetCursor(uint32_t offset) {
	if (!mBuffer) return -1;
	mCursor = offset;
	return 0;
}

uint32_t KIVODataBufferStream::LockedBytes::WriteBytes(const void* buffer, uint32_t size) {
	return WithBytes([=](QXByteStream& view) { return view.WriteBytes(buffer, size); });
}

bool KIVODataBufferStream::Open(KIVODataBuffer* buffer) {
	Close();
	if (!buffer) return false;
	mBuffer.Set(*this, buffer);
	mBytes.Attach(buffer);
	SetQXStream(&mBytes);
	return true;
}

void KIVODataBufferStream::Close() {
	if (!mBuffer) return;
	// The stream is detached first and the owning reference released last, so the raw pointer
	// never outlives it.
	SetQXStream(nullptr);
	mBytes.Attach(nullptr);
	mBuffer.Set(*this, nullptr);
}

int KIVODataBufferStream::OpenFromLua(KIVOLuaState& state) {
	KIVODataBuffer* buffer = state.GetLuaObject<KIVODataBuffer>(2, true);
	// Returning before Open leaves an earlier buffer attached.
	if (!buffer) return 0;
	state.Push(Open(buffer));
	return 1;
}
