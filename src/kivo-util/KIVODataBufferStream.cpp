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

bool KIVODataBufferStream::Open(KIVODataBuffer* buffer) {
	Close();
	if (!buffer) return false;
	void* bytes = nullptr;
	size_t size = 0;
	if (!buffer->LockBytes(&bytes, &size)) return false;
	mBuffer.Set(*this, buffer);
	// a buffer never holds more than 32-bit sizes
	const uint32_t length = static_cast<uint32_t>(size);
	mByteStream.SetBuffer(bytes, length, length);
	SetQXStream(&mByteStream);
	return true;
}

void KIVODataBufferStream::Close() {
	if (!mBuffer) return;
	mByteStream.SetBuffer(nullptr, 0, 0);
	SetQXStream(nullptr);
	mBuffer->UnlockBytes();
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
