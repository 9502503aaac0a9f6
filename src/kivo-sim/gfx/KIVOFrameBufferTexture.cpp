/*
 * Makes a render target whose picture is a texture, joining the frame buffer and texture classes
 * in one object. Init records the size and formats; the GL objects are built later, in
 * OnBuildGPUObject, once something needs the texture ready, such as RenderFrame. Render buffers
 * are attached first, and when GL accepts that set, a texture takes over the colour attachment.
 * Purge undoes all this, handing GL names to the device's delete queue, while OnForgetGPUObject
 * just zeroes them.
 */
#include "kivo-sim/gfx/KIVOFrameBufferTexture.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-gfx/qgl.h"

namespace {

uint32_t CreateRenderbuffer(uint32_t format, uint32_t width, uint32_t height) {
	// Format 0 means the buffer is not wanted; the 0 returned makes the build skip that
	// attachment.
	if (!format) return 0;
	const uint32_t renderbuffer = qglCreateRenderbuffer();
	// Storage is given to whichever render buffer is bound, so the bind has to come first.
	qglBindRenderbuffer(renderbuffer);
	qglRenderbufferStorage(format, static_cast<int>(width), static_cast<int>(height));
	return renderbuffer;
}

void QueueDelete(KIVOGfxDevice* device, uint32_t kind, uint32_t& name) {
	// The name is zeroed even when there is no device, so a second call queues nothing twice.
	if (name && device) device->QueueGLDelete(kind, name);
	name = 0;
}

} // namespace

KIVOFrameBufferTexture::KIVOFrameBufferTexture() {
	BeginRTTI<KIVOFrameBufferTexture>(this);
	ExtendRTTI<KIVOFrameBuffer>(this);
	ExtendRTTI<KIVOTextureBase>(this);
	EndRTTI();
}

KIVOFrameBufferTexture::~KIVOFrameBufferTexture() {
	// our hooks still run here: the frame buffer and render buffers go too
	Purge();
}

KIVOLuaClass* KIVOFrameBufferTexture::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOFrameBufferTexture>::Get();
}

void KIVOFrameBufferTexture::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOFrameBufferTexture>::Get();
}

void KIVOFrameBufferTexture::FillClassTable(KIVOLuaState& state) {
	KIVOTextureBase::FillClassTable(state);
}

void KIVOFrameBufferTexture::FillInterfaceTable(KIVOLuaState& state) {
	KIVOFrameBuffer::FillInterfaceTable(state);
	KIVOTextureBase::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"init", _init},
		{nullptr, nullptr},
	};
	// Registered after both bases, so init here replaces an entry of that name from either.
	state.RegisterFunctions(methods);
}

void KIVOFrameBufferTexture::ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) {
	KIVOTextureBase::ReadFromSerializer(state, deserializer);
}

void KIVOFrameBufferTexture::WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) {
	// Only the texture half is saved; nothing is added here for the render table, the callbacks or
	// the clear settings.
	KIVOTextureBase::WriteToSerializer(state, serializer);
}

void KIVOFrameBufferTexture::Init(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t depthFormat, uint32_t stencilFormat) {
	// What an earlier Init built goes first, so even a call refused below leaves the old target
	// gone.
	Purge();
	if (!KIVOGfxDevice::Get()->IsFramebufferSupported()) {
		KIVOLogReport(nullptr, KIVOTexture_NoFramebuffer);
		return;
	}
	SetTextureSize(width, height);
	mColorFormat = colorFormat;
	mDepthFormat = depthFormat;
	mStencilFormat = stencilFormat;
	LoadCPUSide();
}

void KIVOFrameBufferTexture::RenderFrame() {
	// Read before EnsureReady, because afterwards the state no longer tells whether this call did
	// the build.
	const bool builds = GetState() == STATE_CPU_LOADED;
	if (!EnsureReady()) return;
	// The build bound its texture on whichever unit was active, behind the
	// device's back: the device binds its textures again from here on.
	if (builds) KIVOGfxDevice::Get()->UnbindTextures();
	KIVOFrameBuffer::RenderFrame();
}

void KIVOFrameBufferTexture::OnBuildGPUObject() {
	// A size and at least one format are required; otherwise it returns before any GL object is
	// made.
	if (!mWidth || !mHeight || !(mColorFormat || mDepthFormat || mStencilFormat)) return;
	// The frame buffer half keeps its own size, which has to match the texture for grabs and
	// rectangle flips to come out right.
	SetBufferSize(mWidth, mHeight);
	mGLFramebuffer = qglCreateFramebuffer();
	if (!mGLFramebuffer) return;
	mGLColorBuffer = CreateRenderbuffer(mColorFormat, mWidth, mHeight);
	mGLDepthBuffer = CreateRenderbuffer(mDepthFormat, mWidth, mHeight);
	mGLStencilBuffer = CreateRenderbuffer(mStencilFormat, mWidth, mHeight);

	qglBindFramebuffer(QGL_FRAMEBUFFER, mGLFramebuffer);
	if (mGLColorBuffer) qglFramebufferRenderbuffer(QGL_FRAMEBUFFER, QGL_COLOR_ATTACHMENT0, mGLColorBuffer);
	if (mGLDepthBuffer) qglFramebufferRenderbuffer(QGL_FRAMEBUFFER, QGL_DEPTH_ATTACHMENT, mGLDepthBuffer);
	if (mGLStencilBuffer) qglFramebufferRenderbuffer(QGL_FRAMEBUFFER, QGL_STENCIL_ATTACHMENT, mGLStencilBuffer);

	const uint32_t status = qglCheckFramebufferStatus(QGL_FRAMEBUFFER);
	// The check covers the render buffers alone, as the texture is attached afterwards. A target
	// with only a depth format also gets a colour texture here.
	if (status == QGL_FRAMEBUFFER_STATUS_COMPLETE) {
		mGLTexID = qglCreateTexture();
		qglBindTexture(mGLTexID);
		// RGBA bytes whatever the colour buffer's format; the texture takes its place
		qglTexImage2D(0, QGL_RGBA, static_cast<int>(mWidth), static_cast<int>(mHeight), QGL_RGBA, QGL_PIXEL_TYPE_UNSIGNED_BYTE, nullptr);
		qglFramebufferTexture2D(QGL_FRAMEBUFFER, QGL_COLOR_ATTACHMENT0, mGLTexID, 0);
		mIsDirty = true;
	} else {
		KIVOLogPrintf("Failed to create frame buffer texture, status enum: %s\n", StatusName(status));
		// Gives back the frame buffer and render buffers made above, so a failed build keeps none
		// of their names.
		Purge();
	}
	// Built while another target is being drawn (bound as a texture in its
	// draw), the rest of that draw stays in that target.
	KIVOFrameBuffer* current = KIVOGfxDevice::Get()->GetCurrentFrameBuffer();
	// With no current target, GL's default frame buffer, 0, is bound.
	qglBindFramebuffer(QGL_FRAMEBUFFER, current ? current->GetGLFramebuffer() : 0);
}

void KIVOFrameBufferTexture::OnQueueGPUDelete() {
	// Find may give null, which QueueDelete allows for: the names are then cleared with no delete
	// queued.
	KIVOGfxDevice* device = KIVOGfxDevice::Find();
	QueueDelete(device, KIVOGfxDevice::GL_OBJECT_FRAMEBUFFER, mGLFramebuffer);
	QueueDelete(device, KIVOGfxDevice::GL_OBJECT_RENDERBUFFER, mGLColorBuffer);
	QueueDelete(device, KIVOGfxDevice::GL_OBJECT_RENDERBUFFER, mGLDepthBuffer);
	QueueDelete(device, KIVOGfxDevice::GL_OBJECT_RENDERBUFFER, mGLStencilBuffer);
	KIVOTextureBase::OnQueueGPUDelete();
}

void KIVOFrameBufferTexture::OnForgetGPUObject() {
	// No deletes are queued here: the names are simply dropped, and a later purge finds nothing of
	// these four to delete.
	mGLFramebuffer = 0;
	mGLColorBuffer = 0;
	mGLDepthBuffer = 0;
	mGLStencilBuffer = 0;
	KIVOTextureBase::OnForgetGPUObject();
}

// The results are string literals, so the caller has nothing to free.
const char* KIVOFrameBufferTexture::StatusName(uint32_t status) {
	switch (status) {
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_ATTACHMENT: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_ATTACHMENT";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MISSING_ATTACHMENT: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MISSING_ATTACHMENT";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DRAW_BUFFER: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DRAW_BUFFER";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_READ_BUFFER: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_READ_BUFFER";
		case QGL_FRAMEBUFFER_STATUS_UNSUPPORTED: return "QGL_FRAMEBUFFER_STATUS_UNSUPPORTED";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MULTISAMPLE: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_MULTISAMPLE";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_LAYER_TARGETS_ARB: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_LAYER_TARGETS_ARB";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_LAYER_COUNT_ARB: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_LAYER_COUNT_ARB";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DIMENSIONS: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_DIMENSIONS";
		case QGL_FRAMEBUFFER_STATUS_INCOMPLETE_FORMATS: return "QGL_FRAMEBUFFER_STATUS_INCOMPLETE_FORMATS";
		default: return "Unknown GL enum";
	}
}

int KIVOFrameBufferTexture::_init(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFrameBufferTexture* self = KIVOLogMgr::LuaSetup<KIVOFrameBufferTexture>(state, "UNN");
	if (!self) return 0;
	// Width and height are required, the formats optional: init(256, 128) asks for an RGBA8 colour
	// buffer and, with both other formats 0, no depth or stencil buffer.
	self->Init(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0), state.ReadValue<uint32_t>(4, QGL_RGBA8),
		state.ReadValue<uint32_t>(5, 0), state.ReadValue<uint32_t>(6, 0));
	return 0;
}
