#include "kivo-util/KIVODataBufferStream.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVODataBufferStream::KIVODataBufferStream() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

KIVODataBufferStream::~KIVODataBufferStream() {
	Close();
}

KIVOLuaClass* KIVODataBufferStream::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVODataBufferStream>::Get();
}

void KIVODataBufferStream::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVODataBufferStream>::Get()->FinishRegistration();
}

void KIVODataBufferStream::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
}

void KIVODataBufferStream::FillInterfaceTable(KIVOLuaState& state) {
	KIVOStream::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"close", _close},
		{"open", _open},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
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
	SetQXStream(nullptr);
	mBytes.Attach(nullptr);
	mBuffer.Set(*this, nullptr);
}

int KIVODataBufferStream::_close(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBufferStream* self = KIVOLogMgr::LuaSetup<KIVODataBufferStream>(state, "U");
	if (self) self->Close();
	return 0;
}

int KIVODataBufferStream::_open(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBufferStream* self = KIVOLogMgr::LuaSetup<KIVODataBufferStream>(state, "UU");
	if (!self) return 0;
	self->Close();
	KIVODataBuffer* buffer = state.GetLuaObject<KIVODataBuffer>(2, true);
	if (!buffer) return 0;
	state.Push(self->Open(buffer));
	return 1;
}
