#include "kivo-sim/gfx/KIVOVertexBuffer.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "qx-gfx/qgl.h"

KIVOVertexBuffer::KIVOVertexBuffer() : mHint(QGL_STATIC_DRAW) {
	BeginRTTI<KIVOVertexBuffer>(this);
	ExtendRTTI<KIVOGfxResource>(this);
	ExtendRTTI<KIVOStream>(this);
	EndRTTI();
	mBounds.Init(0, 0, 0, 0, 0, 0);
	SetQXStream(&mStream);
}

KIVOVertexBuffer::~KIVOVertexBuffer() {
	Release();
	SetQXStream(nullptr);
}

KIVOLuaClass* KIVOVertexBuffer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOVertexBuffer>::Get();
}

void KIVOVertexBuffer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOVertexBuffer>::Get()->FinishRegistration();
}

void KIVOVertexBuffer::FillClassTable(KIVOLuaState& state) {
	KIVOStream::FillClassTable(state);
}

void KIVOVertexBuffer::FillInterfaceTable(KIVOLuaState& state) {
	KIVOStream::FillInterfaceTable(state);
	KIVOGfxResource::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"bless", _bless},
		{"release", _release},
		{"reserve", _reserve},
		{"reserveVBOs", _reserveVBOs},
		{"reserveVerts", _reserveVerts},
		{"reset", _reset},
		{"setFormat", _setFormat},
		{"writeColor32", _writeColor32},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// --- native operations

void KIVOVertexBuffer::ReserveBytes(uint32_t size) {
	// memory that cannot be had leaves an empty buffer
	if (!mBytes.Init(size)) mBytes.Clear();
	mStream.SetBuffer(mBytes.Data(), mBytes.Size(), 0);
	// the vertices found by an earlier bless are gone with their bytes
	mVertexCount = 0;
	mBounds.Init(0, 0, 0, 0, 0, 0);
	LoadCPUSide();
}

bool KIVOVertexBuffer::TakesWhole(uint32_t size) {
	// half a value would be a vertex attribute of garbage: writes stop at
	// the last value that fits, as the reserved room says
	const uint64_t cursor = mStream.GetCursor();
	return cursor + size <= mBytes.Size();
}

void KIVOVertexBuffer::ReserveVBOs(uint32_t count) {
	if (count > MAX_VBOS) count = MAX_VBOS;
	// The GL buffers of a built ring are made at its build: a ring of
	// another size (or none) takes a new build, or the next bind would
	// draw from buffers never made, at offsets into no buffer at all. The
	// written bytes then go to the new ring.
	const bool rebuild = count != mVBOs.Size() && GetState() == STATE_READY;
	if (rebuild) LoadCPUSide();
	if (count == 0) {
		OnQueueGPUDelete();
		mVBOs.Clear();
		mCurrentVBO = 0;
		mUseBuffers = false;
		return;
	}
	// names past the new size would be lost without ever being deleted
	for (uint32_t i = count; i < mVBOs.Size(); ++i) {
		if (mVBOs.Data()[i].mVBO && KIVOGfxDevice::Find()) qglDeleteBuffer(mVBOs.Data()[i].mVBO);
	}
	mVBOs.Resize(count, KIVOVbo());
	mCurrentVBO = count - 1;
	mUseBuffers = true;
	if (rebuild) mIsDirty = true;
}

void KIVOVertexBuffer::Bless() {
	mBounds.Init(0, 0, 0, 0, 0, 0);
	mVertexCount = 0;
	if (KIVOVertexFormat* format = mFormat.Get()) {
		format->ComputeBounds(mBytes.Data(), mStream.GetLength(), mBounds);
		const uint32_t vertexSize = format->GetVertexSize();
		mVertexCount = vertexSize ? mStream.GetLength() / vertexSize : 0;
	}
	if (mUseBuffers) mIsDirty = true;
}

void KIVOVertexBuffer::Release() {
	ReserveBytes(0);
	ReserveVBOs(0);
	mFormat.Set(*this, nullptr);
}

void KIVOVertexBuffer::Reset() {
	mStream.SetBuffer(mBytes.Data(), mBytes.Size(), 0);
}

void KIVOVertexBuffer::SetFormat(KIVOVertexFormat* format) {
	mFormat.Set(*this, format);
}

uint32_t KIVOVertexBuffer::GetVertexCount() {
	const KIVOVertexFormat* format = mFormat.Get();
	const uint32_t vertexSize = format ? format->GetVertexSize() : 0;
	if (!vertexSize) return 0;
	// a format changed since the bless (by a script declaring more
	// attributes) must not draw past the bytes
	const uint32_t whole = mStream.GetLength() / vertexSize;
	return mVertexCount < whole ? mVertexCount : whole;
}

// --- resource operations

void KIVOVertexBuffer::OnActivate() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	KIVOVertexFormat* format = mFormat.Get();
	if (!mUseBuffers) {
		if (format && mBytes.Size()) device->UseVertexFormat(*format, mBytes.Data());
		return;
	}
	device->ReleaseVertexFormat();
	const uint32_t ringSize = mVBOs.Size();
	if (mIsDirty) {
		mCurrentVBO = (mCurrentVBO + 1) % ringSize;
		KIVOVbo& vbo = mVBOs.Data()[mCurrentVBO];
		const uint32_t length = mStream.GetLength();
		qglBindBuffer(QGL_ARRAY_BUFFER, vbo.mVBO);
		// GL refuses to write past the size a buffer was made with, and the
		// draw would read the new vertices past its end: a longer upload
		// makes the buffer anew at its length
		if (length > vbo.mSize) {
			qglBufferData(QGL_ARRAY_BUFFER, static_cast<int>(length), mBytes.Data(), mHint);
			vbo.mSize = length;
		} else {
			qglBufferSubData(QGL_ARRAY_BUFFER, 0, static_cast<int>(length), mBytes.Data());
		}
		qglBindBuffer(QGL_ARRAY_BUFFER, 0);
		mIsDirty = false;
	}
	qglBindBuffer(QGL_ARRAY_BUFFER, mVBOs.Data()[mCurrentVBO].mVBO);
	if (format) device->UseVertexFormat(*format, nullptr);
}

void KIVOVertexBuffer::OnBuildGPUObject() {
	if (!mUseBuffers) {
		mValid = mFormat.Get() != nullptr;
		return;
	}
	uint32_t created = 0;
	for (uint32_t i = 0; i < mVBOs.Size(); ++i) {
		const uint32_t name = qglCreateBuffer();
		mVBOs.Data()[i].mVBO = name;
		mVBOs.Data()[i].mSize = 0;
		if (!name) continue;
		qglBindBuffer(QGL_ARRAY_BUFFER, name);
		qglBufferData(QGL_ARRAY_BUFFER, static_cast<int>(mStream.GetLength()), nullptr, mHint);
		mVBOs.Data()[i].mSize = mStream.GetLength();
		++created;
	}
	qglBindBuffer(QGL_ARRAY_BUFFER, 0);
	mValid = created == mVBOs.Size();
}

void KIVOVertexBuffer::OnQueueGPUDelete() {
	// once the device is gone nothing reaches GL
	const bool hasDevice = KIVOGfxDevice::Find() != nullptr;
	for (uint32_t i = 0; i < mVBOs.Size(); ++i) {
		uint32_t& name = mVBOs.Data()[i].mVBO;
		if (name && hasDevice) qglDeleteBuffer(name);
		name = 0;
	}
}

void KIVOVertexBuffer::OnForgetGPUObject() {
	for (uint32_t i = 0; i < mVBOs.Size(); ++i) mVBOs.Data()[i].mVBO = 0;
}

void KIVOVertexBuffer::OnDeactivate() {
	if (mFormat.Get()) KIVOGfxDevice::Get()->ReleaseVertexFormat();
	if (mUseBuffers) qglBindBuffer(QGL_ARRAY_BUFFER, 0);
}

// --- script interface

int KIVOVertexBuffer::_bless(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (self) self->Bless();
	return 0;
}

int KIVOVertexBuffer::_release(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (self) self->Release();
	return 0;
}

int KIVOVertexBuffer::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (self) self->ReserveBytes(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOVertexBuffer::_reserveVBOs(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (self) self->ReserveVBOs(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOVertexBuffer::_reserveVerts(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (!self || !self->mFormat) return 0;
	const uint64_t size = static_cast<uint64_t>(state.ReadValue<uint32_t>(2, 0)) * self->mFormat->GetVertexSize();
	// a size past 32 bits could not be addressed by the stream
	if (size > UINT32_MAX) return 0;
	self->ReserveBytes(static_cast<uint32_t>(size));
	return 0;
}

int KIVOVertexBuffer::_reset(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (self) self->Reset();
	return 0;
}

int KIVOVertexBuffer::_setFormat(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (self) self->SetFormat(state.GetLuaObject<KIVOVertexFormat>(2, false));
	return 0;
}

int KIVOVertexBuffer::_writeColor32(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexBuffer* self = KIVOLogMgr::LuaSetup<KIVOVertexBuffer>(state, "U");
	if (!self) return 0;
	const uint32_t color = state.ReadColor32(2, 1, 1, 1, 1);
	if (self->TakesWhole(sizeof(color))) self->mStream.WriteBytes(&color, sizeof(color));
	return 0;
}
