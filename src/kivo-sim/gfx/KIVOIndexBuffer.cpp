/*
 * Keeps 16-bit indices in memory and mirrors them into a GL element array buffer. Reserve
 * allocates the list, SetIndex edits it and notes real changes, the build step uploads it in full,
 * and activation sends it again if it changed since. The script functions wrap these calls and
 * turn 1-based numbers into 0-based ones.
 */
#include "kivo-sim/gfx/KIVOIndexBuffer.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-gfx/qgl.h"
#include "qx-vfs/qx_functions.h"

KIVOIndexBuffer::KIVOIndexBuffer() : mHint(QGL_STATIC_DRAW) {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOIndexBuffer::~KIVOIndexBuffer() {
	Purge();
}

KIVOLuaClass* KIVOIndexBuffer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOIndexBuffer>::Get();
}

void KIVOIndexBuffer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOIndexBuffer>::Get()->FinishRegistration();
}

void KIVOIndexBuffer::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"release", _release},
		{"reserve", _reserve},
		{"setIndex", _setIndex},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOIndexBuffer::Reserve(uint32_t count) {
	// The old list has to go first, since mIndices is overwritten below.
	Purge();
	const size_t bytes = static_cast<size_t>(count) * sizeof(uint16_t);
	mIndices = count ? static_cast<uint16_t*>(qx_malloc(bytes)) : nullptr;
	// a list that cannot be had holds nothing, so no write can land past it
	mIndexCount = mIndices ? count : 0;
	LoadCPUSide();
}

bool KIVOIndexBuffer::SetIndex(uint32_t position, uint16_t value) {
	if (position >= mIndexCount) return false;
	// Writing 7 over 7 leaves mDirty as it was, so unchanged values cause no upload.
	if (mIndices[position] != value) mDirty = true;
	mIndices[position] = value;
	return true;
}

void KIVOIndexBuffer::OnActivate() {
	if (!mGLBufferID) return;
	qglBindBuffer(QGL_ELEMENT_ARRAY_BUFFER, mGLBufferID);
	if (mDirty && mIndices) {
		// This rewrites the existing storage from offset 0 and cannot enlarge it; six indices send
		// 12 bytes.
		qglBufferSubData(QGL_ELEMENT_ARRAY_BUFFER, 0, static_cast<int>(mIndexCount * sizeof(uint16_t)), mIndices);
	}
	mDirty = false;
}

void KIVOIndexBuffer::OnFreeCPUData() {
	qx_free(mIndices);
	mIndices = nullptr;
	// The count drops together with the pointer, so SetIndex refuses every position instead of
	// writing through null.
	mIndexCount = 0;
}

void KIVOIndexBuffer::OnBuildGPUObject() {
	if (!mIndices) return;
	mGLBufferID = qglCreateBuffer();
	if (!mGLBufferID) return;
	qglBindBuffer(QGL_ELEMENT_ARRAY_BUFFER, mGLBufferID);
	qglBufferData(QGL_ELEMENT_ARRAY_BUFFER, static_cast<int>(mIndexCount * sizeof(uint16_t)), mIndices, mHint);
	// The buffer now holds the complete list, so the next activation needs no second upload.
	mDirty = false;
}

void KIVOIndexBuffer::OnQueueGPUDelete() {
	// GL is called only while a device exists, but the id is forgotten either way, so HasGPUObject
	// turns false.
	if (mGLBufferID && KIVOGfxDevice::Find()) qglDeleteBuffer(mGLBufferID);
	mGLBufferID = 0;
}

void KIVOIndexBuffer::OnDeactivate() {
	qglBindBuffer(QGL_ELEMENT_ARRAY_BUFFER, 0);
}

int KIVOIndexBuffer::_release(lua_State* L) {
	KIVOLuaState state(L);
	KIVOIndexBuffer* self = KIVOLogMgr::LuaSetup<KIVOIndexBuffer>(state, "U");
	if (self) self->Purge();
	return 0;
}

int KIVOIndexBuffer::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOIndexBuffer* self = KIVOLogMgr::LuaSetup<KIVOIndexBuffer>(state, "U");
	// A missing count reads as 0, which releases the old list and leaves an empty one.
	if (self) self->Reserve(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

// Both the position and the vertex index are 1-based in scripts. Position 0
// wraps to the largest position and is refused like any past the count.
int KIVOIndexBuffer::_setIndex(lua_State* L) {
	KIVOLuaState state(L);
	KIVOIndexBuffer* self = KIVOLogMgr::LuaSetup<KIVOIndexBuffer>(state, "U");
	if (!self) return 0;
	const uint32_t position = state.ReadValue<uint32_t>(2, 1) - 1;
	// Only the low 16 bits are kept: script index 65536 is stored as 65535, the largest value an
	// entry can hold.
	const uint16_t value = static_cast<uint16_t>(state.ReadValue<uint32_t>(3, 1) - 1);
	self->SetIndex(position, value);
	return 0;
}
