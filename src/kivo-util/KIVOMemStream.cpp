/*
 * Puts a growable memory buffer behind the script stream methods. Open sets up the buffer and then
 * hands it to the KIVOStream base with SetQXStream, which is what connects the inherited methods
 * to it; Close undoes this in reverse order. The script functions check self and arguments through
 * LuaSetup before they touch the buffer.
 */
#include "kivo-util/KIVOMemStream.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaProtectedStep.h"

#include <algorithm>

KIVOMemStream::KIVOMemStream() {
	RTTIBase::SimpleRTTI<KIVOStream>(this);
}

KIVOMemStream::~KIVOMemStream() {
	Close();
}

KIVOLuaClass* KIVOMemStream::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOMemStream>::Get();
}

void KIVOMemStream::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOMemStream>::Get()->FinishRegistration();
}

void KIVOMemStream::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
	state.SetField(-1, "DEFAULT_CHUNK_SIZE", QXMemStream::DEFAULT_CHUNK_SIZE);
}

void KIVOMemStream::FillInterfaceTable(KIVOLuaState& state) {
	KIVOStream::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"close", _close},
		{"getString", _getString},
		{"open", _open},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVOMemStream::Open(uint32_t reserve, uint32_t chunkSize) {
	// Tested before Close, so a refused reserve leaves an open stream and its contents as they
	// were. The cap itself, 67108864 bytes, is accepted.
	if (reserve > kMaxReserve) {
		KIVOLogPrintf("%s: cannot reserve %u bytes\n", TypeName(), reserve);
		return false;
	}
	Close();
	if (chunkSize == 0) return false;
	// A request for 1 byte becomes 256 and one for 4 MiB becomes 1 MiB.
	mMemStream.SetChunkSize(std::clamp(chunkSize, kMinChunkSize, kMaxChunkSize));
	// memory that cannot be had for the reserve is had, or not, on writing
	mMemStream.Reserve(reserve);
	SetQXStream(&mMemStream);
	return true;
}

void KIVOMemStream::Close() {
	// Detached first, so the base does not point at the buffer while it is being cleared.
	SetQXStream(nullptr);
	mMemStream.Clear();
}

int KIVOMemStream::_close(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMemStream* self = KIVOLogMgr::LuaSetup<KIVOMemStream>(state, "U");
	if (self) self->Close();
	return 0;
}

int KIVOMemStream::_getString(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMemStream* self = KIVOLogMgr::LuaSetup<KIVOMemStream>(state, "U");
	// An empty or closed stream returns no value, which a script sees as nil and not as an empty
	// string.
	if (!self || self->mMemStream.GetLength() == 0) return 0;
	KIVOLuaProtectedStep step(L);
	PushWholeStream(step, state, self->mMemStream);
	return step.Return();
}

int KIVOMemStream::_open(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMemStream* self = KIVOLogMgr::LuaSetup<KIVOMemStream>(state, "U");
	if (!self) return 0;
	const uint32_t reserve = state.ReadValue<uint32_t>(2, 0);
	const uint32_t chunkSize = state.ReadValue<uint32_t>(3, QXMemStream::DEFAULT_CHUNK_SIZE);
	state.Push(self->Open(reserve, chunkSize));
	return 1;
}
