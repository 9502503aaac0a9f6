/*
 * Keeps a record of the GL state that drawing depends on and gathers vertices in a client-side
 * stream, so that many small draws become few GL calls. A typical draw selects textures, shader
 * and vertex format, reserves a primitive, writes its vertices and commits it; the commit sends
 * the stream to GL when it is full or the primitive type cannot be batched. Most state setters
 * share one order: compare with the record, flush the pending vertices under the old state, then
 * change record and GL. SetupContext() must run once a GL context is current, because it sizes the
 * texture units and reads the capabilities that shader and frame buffer binding test.
 */
#include "kivo-sim/gfx/KIVOGfxDevice.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxResource.h"
#include "kivo-sim/gfx/KIVOMultiTexture.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOTexture.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"
#include "kivo-sim/gfx/KIVOVertexFormat.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"
#include "qx-base/QXAssert.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-vfs/qx_functions.h"

namespace {

QXMetaMatrix4x4<float> Identity() {
	QXMetaMatrix4x4<float> matrix;
	matrix.Ident();
	return matrix;
}

// Exact comparison, without tolerance. A rectangle holding a NaN equals nothing, not even itself,
// so ApplyScissorRect() sends such a rectangle again on every call.
bool SameRect(const QXMetaRect<float>& a, const QXMetaRect<float>& b) {
	return a.xMin == b.xMin && a.xMax == b.xMax && a.yMin == b.yMin && a.yMax == b.yMax;
}

} // namespace

// Leaves the device usable before there is a GL context: identity transforms, an empty stream and
// a default frame buffer. mCurrentFrameBuffer is a plain pointer to that buffer and must not be
// null while the device is in use, since ApplyWindowRect() and RestoreDefaultState() use it
// untested.
KIVOGfxDevice::KIVOGfxDevice() {
	SimpleRTTI<KIVOGlobalEventSource>(this);

	for (QXMetaMatrix4x4<float>& transform : mVertexTransforms) transform.Ident();
	for (QXMetaMatrix4x4<float>& product : mPartialProducts) product.Ident();
	mCpuVertexMatrix.Ident();
	mUVTransform.Ident();
	mBillboardMatrix.Ident();

	SetStreamBufferSize(DEFAULT_STREAM_SIZE);
	mDefaultBuffer.Set(*this, new KIVOFrameBuffer());
	mCurrentFrameBuffer = mDefaultBuffer.Get();
}

// The plain pointer to the current buffer is cleared before the default buffer is let go, so
// GetViewWidth() and GetViewHeight() answer 0 from here on instead of reaching through a stale
// pointer.
KIVOGfxDevice::~KIVOGfxDevice() {
	mCurrentFrameBuffer = nullptr;
	mDefaultBuffer.Set(*this, nullptr);
	ReleaseGLResources();
	// the resources outlive us in their owners; they find no device from now on
	mResources.Clear();
}

KIVOLuaClass* KIVOGfxDevice::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOGfxDevice>::Get();
}

void KIVOGfxDevice::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOGfxDevice>::Get()->FinishRegistration();
}

void KIVOGfxDevice::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "EVENT_RESIZE", static_cast<uint32_t>(EVENT_RESIZE));
	// The null pair at the end is the terminator a luaL_Reg list needs; new entries go before it.
	const luaL_Reg functions[] = {
		{"getFrameBuffer", _getFrameBuffer},
		{"getListener", &KIVOGlobalEventSource::_getListener<KIVOGfxDevice>},
		{"getMaxTextureUnits", _getMaxTextureUnits},
		{"getViewSize", _getViewSize},
		{"isProgrammable", _isProgrammable},
		{"setDefaultTexture", _setDefaultTexture},
		{"setListener", &KIVOGlobalEventSource::_setListener<KIVOGfxDevice>},
		{"setPenColor", _setPenColor},
		{"setPenWidth", _setPenWidth},
		{"setPointSize", _setPointSize},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

// --- context and capabilities

void KIVOGfxDevice::SetupContext() {
	mHasContext = true;
	// Detection has to come before the qglQueryCap() calls below, which read what it found.
	qglDetectCaps();
	mIsProgrammable = qglQueryCap(QGL_CAPS_IS_PROGRAMMABLE) == 1;
	mIsFramebufferSupported = qglQueryCap(QGL_CAPS_SUPPORTS_FRAMEBUFFER) == 1;
	// The slots are sized and emptied for the new context, so the first bind on a unit reaches GL
	// even when the same texture was recorded there for the old context.
	mTextureUnits.Init(qglQueryCap(QGL_CAPS_MAX_TEXTURE_UNITS));
	mTextureUnits.Fill(nullptr);
	// the queued names belonged to the context that is gone
	mDeleteQueue.Reset();
	// Runs last, so the resources reload against the new capabilities and units, and whatever they
	// queue for deletion comes after the old names were dropped.
	ReloadResources();
}

// --- blending, culling, depth, line width

void KIVOGfxDevice::ApplyBlendMode(const KIVOBlendMode& mode) {
	// Turning blending on sends the factors even if they match mBlendMode. While blending is
	// already on, the second branch flushes and sends them only when they differ.
	if (!mBlendEnabled) {
		FlushBatch();
		qglEnable(QGL_BLEND);
		mBlendMode = mode;
		qglBlendFunc(mBlendMode.mSourceFactor, mBlendMode.mDestFactor);
		mBlendEnabled = true;
	} else if (!mBlendMode.IsSame(mode)) {
		FlushBatch();
		mBlendMode = mode;
		qglBlendFunc(mBlendMode.mSourceFactor, mBlendMode.mDestFactor);
	}
}

void KIVOGfxDevice::ApplyBlendMode(uint32_t sourceFactor, uint32_t destFactor) {
	KIVOBlendMode mode;
	mode.SetFactors(sourceFactor, destFactor);
	ApplyBlendMode(mode);
}

// mBlendMode keeps its last factors, so GetBlendMode() still reports them; IsBlendingEnabled()
// tells whether they are in effect.
void KIVOGfxDevice::DisableBlending() {
	if (!mBlendEnabled) return;
	FlushBatch();
	qglDisable(QGL_BLEND);
	mBlendEnabled = false;
}

void KIVOGfxDevice::ApplyCullMode(uint32_t face) {
	if (face == mCullMode) return;
	// The flush stands before the record and the GL state change, so vertices already in the
	// stream are drawn with the culling they were written under. The depth and pen width setters
	// follow the same order.
	FlushBatch();
	mCullMode = face;
	if (face) {
		qglEnable(QGL_CULL_FACE);
		qglCullFace(face);
	} else {
		qglDisable(QGL_CULL_FACE);
	}
}

void KIVOGfxDevice::ApplyDepthTest(uint32_t function) {
	if (function == mDepthFunc) return;
	FlushBatch();
	mDepthFunc = function;
	if (function) {
		qglEnable(QGL_DEPTH_TEST);
		qglDepthFunc(function);
	} else {
		qglDisable(QGL_DEPTH_TEST);
	}
}

void KIVOGfxDevice::ApplyDepthMask(bool mask) {
	if (mask == mDepthMask) return;
	FlushBatch();
	mDepthMask = mask;
	qglDepthMask(mask);
}

void KIVOGfxDevice::ApplyPenWidth(float width) {
	if (width == mPenWidth) return;
	FlushBatch();
	mPenWidth = width;
	qglLineWidth(width);
}

// --- colour

void KIVOGfxDevice::SetPenRGBA(float r, float g, float b, float a) {
	mPenColor.Assign(r, g, b, a);
	RefreshFinalColor();
}

void KIVOGfxDevice::SetPenColorVec(const QXColorVec& color) {
	mPenColor = color;
	RefreshFinalColor();
}

void KIVOGfxDevice::SetPenColor32(uint32_t packed) {
	mPenColor.FromPackedRGBA(packed);
	RefreshFinalColor();
}

void KIVOGfxDevice::SetBaseColor(const QXColorVec& color) {
	mBaseColor = color;
	RefreshFinalColor();
}

void KIVOGfxDevice::SetBaseColor(float r, float g, float b, float a) {
	mBaseColor.Assign(r, g, b, a);
	RefreshFinalColor();
}

// Every pen or base colour setter ends here, so mFinalColor, its packed form and the shader's
// colour stay in step. No flush is needed for the stream: EmitQuad() and WriteFinalColor4b() copy
// the packed colour into the vertices, and those already written keep the old one.
void KIVOGfxDevice::RefreshFinalColor() {
	mFinalColor = mBaseColor * mPenColor;
	mFinalColor32 = mFinalColor.ToPackedRGBA();
	if (mShader) mShader->UpdatePenColor(mFinalColor.r, mFinalColor.g, mFinalColor.b, mFinalColor.a);
}

// --- textures

bool KIVOGfxDevice::BindTexture(uint32_t unit, KIVOTextureBase* texture) {
	// a unit past the context's is refused: its slot does not exist
	if (unit >= mTextureUnits.Size()) return false;
	// A reference to the slot, so the assignments below update the unit's record itself.
	KIVOTextureBase*& slot = mTextureUnits.Data()[unit];

	if (texture && texture->GetState() == KIVOGfxResource::STATE_EMPTY) {
		KIVOTextureBase* fallback = mDefaultTexture.Get();
		texture = (fallback && fallback->GetState() != KIVOGfxResource::STATE_EMPTY) ? fallback : nullptr;
	}
	// Reached for a null argument, and for an empty texture when the default is missing or empty
	// too. Only the record is cleared here, without a GL call; the next texture bound to this unit
	// finds no match and goes to GL.
	if (!texture) {
		slot = nullptr;
		return false;
	}
	// a texture that has to build again (a new source, a soft release, an
	// update scheduled in place) is not the texture the unit holds in GL
	if (slot == texture && texture->GetState() == KIVOGfxResource::STATE_READY) return true;

	// Pending vertices still need the old texture, so they are drawn first. The unit is selected
	// before Activate() because a GL texture bind acts on the active unit, as does the
	// qglBindTexture(0) of the failure path.
	FlushBatch();
	qglActiveTexture(unit);
	if (texture->Activate()) {
		slot = texture;
		return true;
	}
	// A texture that cannot bind leaves the unit empty, in GL too: neither
	// the texture bound before it nor a later bind of it may pass for it.
	slot = nullptr;
	qglBindTexture(0);
	return false;
}

// Binds a single texture: unit 0 gets it and the units from 1 up are cleared, so nothing stays
// recorded from an earlier multi-texture. Null clears every active unit and returns true, whereas
// a texture that cannot be bound returns false.
bool KIVOGfxDevice::BindTexture(KIVOTextureBase* texture) {
	if (!texture) return UnbindTextures();
	UnbindTexturesFrom(1);
	return BindTexture(0, texture);
}

bool KIVOGfxDevice::BindMultiTexture(KIVOMultiTexture* multiTexture) {
	if (!multiTexture) return UnbindTextures();
	uint32_t count = 0;
	while (count < multiTexture->Size() && count < mTextureUnits.Size() && multiTexture->GetTexture(count)) ++count;
	// Called before the binds so that mActiveTextureUnits becomes count. With textures in slots 0,
	// 1 and 3 and slot 2 empty, count is 2: units 0 and 1 are bound and slot 3 is not looked at.
	UnbindTexturesFrom(count);
	for (uint32_t unit = 0; unit < count; ++unit) BindTexture(unit, multiTexture->GetTexture(unit));
	return true;
}

// Clears the records from first up to the active count, then makes first the new count. With 3
// active units and first 1, units 1 and 2 are cleared and the count becomes 1. When first is not
// below the count nothing is flushed or cleared and only the count moves.
void KIVOGfxDevice::UnbindTexturesFrom(uint32_t first) {
	if (first < mActiveTextureUnits) {
		FlushBatch();
		// The count can exceed the number of slots, for example after a single-texture bind made
		// while the device had no units, so the loop is held to the smaller of the two.
		const uint32_t end = mActiveTextureUnits < mTextureUnits.Size() ? mActiveTextureUnits : mTextureUnits.Size();
		for (uint32_t unit = first; unit < end; ++unit) mTextureUnits.Data()[unit] = nullptr;
	}
	mActiveTextureUnits = first;
}

bool KIVOGfxDevice::UnbindTextures() {
	UnbindTexturesFrom(0);
	return true;
}

void KIVOGfxDevice::ForgetTexture(KIVOTextureBase* texture) {
	// Scans all slots, not just the active ones: the two-argument BindTexture() can fill a unit
	// without raising mActiveTextureUnits.
	for (uint32_t unit = 0; unit < mTextureUnits.Size(); ++unit) {
		if (mTextureUnits.Data()[unit] == texture) mTextureUnits.Data()[unit] = nullptr;
	}
}

KIVOTextureBase* KIVOGfxDevice::GetBoundTexture(uint32_t unit) const {
	return unit < mTextureUnits.Size() ? mTextureUnits.Data()[unit] : nullptr;
}

// Takes effect at later binds only; a unit that already holds the former default is left as it is.
void KIVOGfxDevice::SetDefaultTexture(KIVOTextureBase* texture) {
	mDefaultTexture.Set(*this, texture);
}

KIVOTextureBase* KIVOGfxDevice::GetDefaultTexture() {
	return mDefaultTexture.Get();
}

bool KIVOGfxDevice::ApplyGfxState(KIVOGfxState* state) {
	return state ? state->ApplyGfxState() : false;
}

// --- shader

void KIVOGfxDevice::BindShader(KIVOShader* shader) {
	// Without programmable support no shader is ever recorded, which is why the other methods test
	// mShader before using it.
	if (!mIsProgrammable || shader == mShader) return;
	// Must precede the change of mShader and mShaderActive, because DrawBatch() decides by the old
	// flag whether the pending vertices may be drawn.
	FlushBatch();
	mShader = shader;
	// No shader counts as active, so drawing goes on after a null bind. If Activate() fails the
	// shader stays recorded, and binding the same one again returns early without a new attempt.
	mShaderActive = !shader || shader->Activate();
}

// Draws the pending vertices while the shader is still recorded, then sets mShaderActive back to
// true so that a shader that failed to activate does not go on blocking draws after it is gone.
void KIVOGfxDevice::ForgetShader(KIVOShader* shader) {
	if (shader != mShader) return;
	FlushBatch();
	mShader = nullptr;
	mShaderActive = true;
}

void KIVOGfxDevice::BindShaderPreset(uint32_t presetID) {
	KIVOShaderMgr::Get()->BindShader(presetID);
}

// --- vertex format

void KIVOGfxDevice::UseVertexFormat(const KIVOVertexFormat& format, const void* data) {
	// The binding is identified by the address of the format together with the data pointer. Only
	// the address is kept, so a format must stay alive until it is released or passed to
	// ForgetVertexFormat().
	if (&format == mVertexFormat && data == mVertexFormatData) return;
	ReleaseVertexFormat();
	mVertexFormat = &format;
	format.Bind(data);
	mVertexFormatData = data;
}

void KIVOGfxDevice::UseVertexFormat(const KIVOVertexFormat& format) {
	UseVertexFormat(format, mStream);
}

void KIVOGfxDevice::UseVertexPreset(uint32_t presetID) {
	UseVertexFormat(KIVOVertexFormatMgr::Get()->GetFormat(presetID));
}

// The flush comes first because DrawBatch() needs the format still recorded and bound, both for
// the vertex size and for GL to read the stream.
void KIVOGfxDevice::ReleaseVertexFormat() {
	FlushBatch();
	if (mVertexFormat) mVertexFormat->Unbind();
	mVertexFormat = nullptr;
	mVertexFormatData = nullptr;
}

void KIVOGfxDevice::ForgetVertexFormat(const KIVOVertexFormat* format) {
	if (format == mVertexFormat) ReleaseVertexFormat();
}

// --- frame buffer, viewport, scissor

void KIVOGfxDevice::BindFrameBuffer(KIVOFrameBuffer* frameBuffer) {
	// Pending vertices belong to the buffer bound until now, so they are drawn before the switch.
	// Null selects the default buffer; without frame buffer support the current buffer stays as it
	// was.
	FlushBatch();
	if (!mIsFramebufferSupported) return;
	if (!frameBuffer) frameBuffer = mDefaultBuffer.Get();
	qglBindFramebuffer(QGL_FRAMEBUFFER, frameBuffer->GetGLFramebuffer());
	mCurrentFrameBuffer = frameBuffer;
}

void KIVOGfxDevice::ApplyWindowRect(const QXMetaRect<float>& window, bool scissor) {
	const QXMetaRect<float> device = mCurrentFrameBuffer->WindowRectToDevice(window);
	// script rectangles can be huge or not finite
	const int x = QXSaturate<int>(device.xMin);
	const int y = QXSaturate<int>(device.yMin);
	// The added half rounds the size to the nearest pixel: a width of 99.6 becomes 100.1 and then
	// 100. The sum is made in double because a large float has no room left for the fraction.
	const int width = QXSaturate<int>(static_cast<double>(device.Width()) + 0.5);
	const int height = QXSaturate<int>(static_cast<double>(device.Height()) + 0.5);
	if (scissor) {
		qglScissor(x, y, width, height);
	} else {
		qglViewport(x, y, width, height);
	}
}

void KIVOGfxDevice::ApplyViewport(const QXMetaRect<float>& rect) {
	ApplyWindowRect(rect, false);
	// Stored in window coordinates, not in the converted device ones, because
	// ComputeNormToWindowMatrix() maps into window space.
	mViewportRect = rect;
}

void KIVOGfxDevice::ApplyScissorRect(const QXMetaRect<float>& rect) {
	QXMetaRect<float> normalized = rect;
	// Normalised before the comparison, so the cached rectangle and the new one are compared in
	// the same form.
	normalized.Bless();
	if (SameRect(normalized, mScissorRect)) return;
	FlushBatch();
	ApplyWindowRect(normalized, true);
	mScissorRect = normalized;
	qglEnable(QGL_SCISSOR_TEST);
}

// Going through ApplyScissorRect() flushes vertices that still need the old rectangle and records
// the whole buffer. A smaller rectangle applied later then differs from the record, so it is sent
// and the test is turned on again.
void KIVOGfxDevice::DisableScissor() {
	ApplyScissorRect(mCurrentFrameBuffer->GetBufferRect());
	qglDisable(QGL_SCISSOR_TEST);
}

uint32_t KIVOGfxDevice::GetViewWidth() const {
	return mCurrentFrameBuffer ? mCurrentFrameBuffer->GetBufferWidth() : 0;
}

uint32_t KIVOGfxDevice::GetViewHeight() const {
	return mCurrentFrameBuffer ? mCurrentFrameBuffer->GetBufferHeight() : 0;
}

void KIVOGfxDevice::SetDefaultBufferSize(uint32_t width, uint32_t height) {
	mDefaultBuffer->SetBufferSize(width, height);
}

// --- defaults, counters, errors, texture memory

void KIVOGfxDevice::RestoreDefaultState() {
	// Vertices still pending were written for the state that is about to
	// go: they are drawn with it, not dropped.
	FlushBatch();

	for (QXMetaMatrix4x4<float>& transform : mVertexTransforms) transform.Ident();
	mCpuVertexMatrix.Ident();
	mCpuVertexTransform = false;
	// The cached products were built from the transforms just reset. They must be marked stale, or
	// the next RecomposeVertexMatrix() could start from one of them.
	for (bool& valid : mPartialProductValid) valid = false;
	mVertexInputStage = 0;
	mVertexOutputStage = 0;
	mUVTransform.Ident();
	mCpuUVTransform = false;
	mBillboardMatrix.Ident();

	mWritePosition = 0;
	mPrimitiveCount = 0;
	mPrimitiveEnd = 0;
	mStreamOverflow = false;
	mPrimitiveRefused = false;

	if (mTextureUnits.Size()) mTextureUnits.Data()[0] = nullptr;

	// These GL calls are made without consulting the cache, so that GL and the records agree
	// afterwards even if GL was changed behind the device's back.
	qglDisable(QGL_BLEND);
	mBlendEnabled = false;
	qglDisable(QGL_CULL_FACE);
	mCullMode = 0;
	qglDisable(QGL_DEPTH_TEST);
	mDepthFunc = 0;
	qglDepthMask(true);
	mDepthMask = true;

	// This flushes again, but the counters were zeroed above, so nothing is drawn twice. The
	// shader is then only dropped from the record, and the next BindShader() activates its shader
	// even if it is the one used before.
	ReleaseVertexFormat();
	mShader = nullptr;
	mShaderActive = true;

	mPenWidth = 1;
	qglLineWidth(1);

	const uint32_t width = mCurrentFrameBuffer->GetBufferWidth();
	const uint32_t height = mCurrentFrameBuffer->GetBufferHeight();
	qglScissor(0, 0, QXSaturate<int>(width), QXSaturate<int>(height));
	mScissorRect = mCurrentFrameBuffer->GetBufferRect();
}

uint32_t KIVOGfxDevice::LogGLErrors() {
	if (!mHasContext) return 0;
	uint32_t count = 0;
	// GL can hold several error flags and hands out one per call, so the loop runs until none is
	// left. The context test above matters, since errors cannot be read without a context.
	for (uint32_t error = qglGetError(); error != QGL_ERROR_NONE; error = qglGetError()) {
		KIVOLogReport(nullptr, KIVOGfxDevice_OpenGLError_S, qglErrorName(error));
		++count;
	}
	return count;
}

void KIVOGfxDevice::ClearGLErrors() {
	if (!mHasContext) return;
	while (qglGetError() != QGL_ERROR_NONE) {
	}
}

// Bookkeeping only, nothing is allocated here. The running total is reported in units of 1024 *
// 1024 bytes: after a first texture of 1024 by 1024 at 4 bytes per pixel, 4194304 bytes, it reads
// 4.0.
void KIVOGfxDevice::LogTextureAlloc(const char* name, uint32_t bytes) {
	mTextureMemory += bytes;
	KIVOLogReport(nullptr, KIVOTexture_MemoryUse_SDFS, "+", static_cast<unsigned long>(bytes),
		static_cast<double>(mTextureMemory) / 1024.0 / 1024.0, name ? name : "");
}

void KIVOGfxDevice::LogTextureFree(const char* name, uint32_t bytes) {
	// The total is unsigned, so a free must report the same byte count as its allocation; a larger
	// one would wrap it round to a huge value.
	mTextureMemory -= bytes;
	KIVOLogReport(nullptr, KIVOTexture_MemoryUse_SDFS, "-", static_cast<unsigned long>(bytes),
		static_cast<double>(mTextureMemory) / 1024.0 / 1024.0, name ? name : "");
}

// --- vertex stream and batching

void KIVOGfxDevice::SetStreamBufferSize(uint32_t size) {
	// Vertices pending in the old stream are discarded, not drawn, so flush first if they matter.
	// With size 0 or a failed allocation mStreamSize is 0, and Write() then drops everything
	// instead of touching the null stream.
	qx_free(mStream);
	mStream = size ? static_cast<uint8_t*>(qx_malloc(size)) : nullptr;
	mStreamSize = mStream ? size : 0;
	mWritePosition = 0;
	mPrimitiveCount = 0;
	mPrimitiveEnd = 0;
	mStreamOverflow = false;
	mPrimitiveRefused = false;
}

// Writes four floats, x, y, z and w, with w at 1 so that a translation in the matrix takes effect.
// The transform is applied now, so a later matrix change does not move vertices already written.
void KIVOGfxDevice::WriteVtx(float x, float y, float z) {
	QXMetaVec4D<float> vertex(x, y, z, 1);
	if (mCpuVertexTransform) mCpuVertexMatrix.Transform(vertex);
	Write(vertex);
}

void KIVOGfxDevice::SetPrimitiveType(uint32_t type) {
	if (type == mPrimitiveType) return;
	FlushBatch();
	mPrimitiveType = type;
	// Separate lines and triangles can share one draw call. For any other type the count is 0,
	// meaning it cannot be batched: CommitPrimitive() flushes it at once and DrawBatch() works out
	// its vertex count from the bytes written.
	mVerticesPerPrimitive = type == QGL_LINES ? 2 : type == QGL_TRIANGLES ? 3 : 0;
}

bool KIVOGfxDevice::ReservePrimitive() {
	mStreamOverflow = false;
	mPrimitiveRefused = false;
	if (!mVerticesPerPrimitive) return true;
	const uint32_t vertexSize = mVertexFormat ? mVertexFormat->GetVertexSize() : 0;
	// Computed in 64 bits so the product cannot wrap and slip past the size test below.
	const uint64_t primitiveSize = static_cast<uint64_t>(mVerticesPerPrimitive) * vertexSize;
	if (primitiveSize > mStreamSize) {
		// A format grown past the stream (a script can declare attributes on
		// a preset): its writes are dropped and the commit neither counts nor
		// draws it, which would read past the stream.
		mPrimitiveRefused = true;
		mStreamOverflow = true;
		return false;
	}
	// without a vertex layout nothing can be drawn: every primitive flushes alone
	mMaxPrimitives = primitiveSize ? static_cast<uint32_t>(mStreamSize / primitiveSize) : 0;
	// Where the primitive must end if all its vertices are written. For triangles of 28-byte
	// vertices a primitive takes 84 bytes, and the default stream of 32768 bytes holds 390 of
	// them. State changes that flush belong before the reservation, because FlushBatch() sets this
	// end back to 0.
	mPrimitiveEnd = static_cast<uint32_t>(mWritePosition + primitiveSize);
	return true;
}

bool KIVOGfxDevice::ReservePrimitive(uint32_t type) {
	SetPrimitiveType(type);
	return ReservePrimitive();
}

void KIVOGfxDevice::CommitPrimitive() {
	if (mPrimitiveRefused) {
		mPrimitiveRefused = false;
		mStreamOverflow = false;
		return;
	}
	// Moves to the reserved end whatever was actually written, so the next primitive starts on a
	// whole-primitive boundary and the vertex count of DrawBatch() matches the stream.
	if (mVerticesPerPrimitive) mWritePosition = mPrimitiveEnd;
	++mPrimitiveCount;
	// Flushing as soon as the limit is reached leaves room for the next reservation, which does
	// not check the remaining space itself.
	if (!mVerticesPerPrimitive || mPrimitiveCount >= mMaxPrimitives) FlushBatch();
}

// Safe to call with nothing pending, since DrawBatch() returns on a zero count. The counters are
// reset even when the draw was skipped for want of a format or an active shader, so those vertices
// are lost.
void KIVOGfxDevice::FlushBatch() {
	DrawBatch();
	mWritePosition = 0;
	mPrimitiveEnd = 0;
	mPrimitiveCount = 0;
	// a refused primitive's writes stay dropped up to its commit
	mStreamOverflow = mPrimitiveRefused;
}

void KIVOGfxDevice::DrawBatch() {
	if (!mVertexFormat || !mShaderActive) return;
	const uint32_t vertexSize = mVertexFormat->GetVertexSize();
	if (!vertexSize) return;
	// Batched types count committed primitives: 5 triangles give 15 vertices. Others divide the
	// bytes written by the vertex size, which ignores a partly written last vertex: 120 bytes of
	// 28-byte vertices give 4.
	const uint32_t count = mVerticesPerPrimitive ? mVerticesPerPrimitive * mPrimitiveCount : mWritePosition / vertexSize;
	if (!count) return;
	qglDrawArrays(mPrimitiveType, 0, static_cast<int>(count));
	++mDrawCount;
}

// The caller must already have selected triangles and a matching vertex format: position of 16
// bytes, UV of 8 and packed colour of 4. The inputs are copied first because the CPU transforms
// work in place and the caller's arrays are const.
void KIVOGfxDevice::EmitQuad(const QXMetaVec4D<float>* corners, const QXMetaVec2D<float>* uvs) {
	QXMetaVec4D<float> quad[4] = {corners[0], corners[1], corners[2], corners[3]};
	QXMetaVec2D<float> quadUV[4] = {uvs[0], uvs[1], uvs[2], uvs[3]};
	if (mCpuVertexTransform) mCpuVertexMatrix.TransformQuad(quad);
	if (mCpuUVTransform) {
		for (QXMetaVec2D<float>& uv : quadUV) {
			QXMetaVec4D<float> point(uv.x, uv.y, 0, 1);
			mUVTransform.Transform(point);
			uv.Init(point.x, point.y);
		}
	}

	// Both triangles share the diagonal from corner 0 to corner 2 and run the same way round, so
	// culling treats the two halves alike.
	const int triangles[2][3] = {{0, 3, 2}, {0, 2, 1}};
	for (const auto& triangle : triangles) {
		// The result can be ignored: a refused primitive has its writes dropped, and
		// CommitPrimitive() clears the refusal without counting it.
		ReservePrimitive();
		for (int corner : triangle) {
			Write(quad[corner]);
			Write(quadUV[corner]);
			Write<uint32_t>(mFinalColor32);
		}
		CommitPrimitive();
	}
}

void KIVOGfxDevice::EmitQuad(const QXMetaVec2D<float>* corners, const QXMetaVec2D<float>* uvs) {
	EmitQuad(corners, uvs, 0, 0, 0, 1, 1);
}

void KIVOGfxDevice::EmitQuad(const QXMetaVec2D<float>* corners, const QXMetaVec2D<float>* uvs, float xOffset, float yOffset,
	float zOffset, float xScale, float yScale) {
	QXMetaVec4D<float> quad[4];
	for (int i = 0; i < 4; ++i) {
		// Scale comes before offset, so the offset is not scaled: x 10 with scale 2 and offset 5
		// gives 25. The CPU vertex matrix is applied afterwards, in the four-component overload.
		quad[i] = QXMetaVec4D<float>((corners[i].x * xScale) + xOffset, (corners[i].y * yScale) + yOffset, zOffset, 1);
	}
	EmitQuad(quad, uvs);
}

void KIVOGfxDevice::EmitQuad(const QXMetaVec2D<float>* corners, const QXMetaVec2D<float>* uvs, float xOffset, float yOffset,
	float zOffset, float xScale, float yScale, float uOffset, float vOffset, float uScale, float vScale) {
	QXMetaVec2D<float> quadUV[4];
	for (int i = 0; i < 4; ++i) quadUV[i].Init((uvs[i].x * uScale) + uOffset, (uvs[i].y * vScale) + vOffset);
	EmitQuad(corners, quadUV, xOffset, yOffset, zOffset, xScale, yScale);
}

// --- vertex and UV transforms

void KIVOGfxDevice::SetVertexTransform(uint32_t id, const QXMetaMatrix4x4<float>& transform) {
	QX_ASSERT(id < TOTAL_VTX_TRANSFORMS);
	if (!mVertexTransforms[id].IsSame(transform)) {
		mVertexTransforms[id].Init(transform);
		if (id < mVertexOutputStage) {
			// Product k covers transforms k up to the output stage, so it contains transform id
			// only when k <= id. With range 0 to 3 and a new view transform, products 1 and 0 go
			// stale while product 2, the projection alone, stays valid.
			for (uint32_t k = mVertexInputStage; k <= id; ++k) mPartialProductValid[k] = false;
			RecomposeVertexMatrix();
		}
	}
	// the shader gets them even unchanged: it may have been bound since
	if (mShader) {
		mShader->UpdatePipelineTransforms(mVertexTransforms[WORLD_TRANSFORM], mVertexTransforms[VIEW_TRANSFORM],
			mVertexTransforms[PROJ_TRANSFORM]);
	}
}

void KIVOGfxDevice::SetVertexTransform(uint32_t id, const QXMetaAffine3D<float>& transform) {
	QXMetaMatrix4x4<float> matrix;
	matrix.Init(transform);
	SetVertexTransform(id, matrix);
}

void KIVOGfxDevice::ResetVertexTransform(uint32_t id) {
	SetVertexTransform(id, Identity());
}

const QXMetaMatrix4x4<float>& KIVOGfxDevice::GetVertexTransformMatrix(uint32_t id) const {
	QX_ASSERT(id < TOTAL_VTX_TRANSFORMS);
	return mVertexTransforms[id];
}

// Chooses which transforms the CPU applies to written vertices: input 0 and output 3 take them
// through world, view and projection, 0 and 1 through world only, and equal stages leave them
// untouched.
void KIVOGfxDevice::SetVertexStageRange(uint32_t input, uint32_t output) {
	if (input == mVertexInputStage && output == mVertexOutputStage) return;
	// stages past the clip stage name no transform
	QX_ASSERT(input <= STAGE_CLIP && output <= STAGE_CLIP);
	mVertexInputStage = input;
	mVertexOutputStage = output;
	// Cached products end at the output stage, so they are rebuilt for the new range.
	for (uint32_t k = input; k < output; ++k) mPartialProductValid[k] = false;
	RecomposeVertexMatrix();
}

// Works from the output end down to the input, prepending one transform at a time and caching each
// result. If only product 2 is valid in range 0 to 3, the loop starts from it, prepends view, then
// world, and product 0 becomes the CPU matrix. An identity result switches the per-vertex
// transform off.
void KIVOGfxDevice::RecomposeVertexMatrix() {
	const uint32_t input = mVertexInputStage;
	const uint32_t output = mVertexOutputStage;
	if (output <= input) {
		mCpuVertexMatrix.Ident();
		mCpuVertexTransform = false;
		return;
	}

	// Products are cached from the output end: product k composes
	// transforms k to output - 1. Start from the lowest valid one.
	int k = static_cast<int>(output) - 1;
	QXMetaMatrix4x4<float> matrix;
	matrix.Ident();
	if (mPartialProductValid[k]) {
		while (k >= static_cast<int>(input) && mPartialProductValid[k]) --k;
		matrix.Init(mPartialProducts[k + 1]);
	}
	for (; k >= static_cast<int>(input); --k) {
		matrix.Prepend(mVertexTransforms[k]);
		mPartialProducts[k].Init(matrix);
		mPartialProductValid[k] = true;
	}
	mCpuVertexMatrix.Init(matrix);
	mCpuVertexTransform = !matrix.IsIdent();
}

void KIVOGfxDevice::ComputeViewProjMatrix(QXMetaMatrix4x4<float>& out) const {
	out.Multiply(mVertexTransforms[VIEW_TRANSFORM], mVertexTransforms[PROJ_TRANSFORM]);
}

// Maps normalised coordinates to window coordinates, flipping y because window y grows downwards.
// For a viewport from 0,0 to 800,600 the scale is 400, -300 and the translation 400, 300, so -1,1
// lands on 0,0 and 1,-1 on 800,600.
void KIVOGfxDevice::ComputeNormToWindowMatrix(QXMetaMatrix4x4<float>& out) const {
	const float halfWidth = mViewportRect.Width() * 0.5f;
	const float halfHeight = mViewportRect.Height() * 0.5f;
	QXMetaMatrix4x4<float> translate;
	out.Scale(halfWidth, -halfHeight, 1);
	translate.Translate(mViewportRect.xMin + halfWidth, mViewportRect.yMin + halfHeight, 0);
	out.Append(translate);
}

void KIVOGfxDevice::ComputeWorldToWindowMatrix(QXMetaMatrix4x4<float>& out) const {
	QXMetaMatrix4x4<float> normToWindow;
	ComputeViewProjMatrix(out);
	ComputeNormToWindowMatrix(normToWindow);
	out.Append(normToWindow);
}

// Built from the inverse of view times projection. SetVertexTransform() does not call it, so it
// has to be called after either of them changes for GetViewVolume() to be current.
void KIVOGfxDevice::RefreshViewVolume() {
	QXMetaMatrix4x4<float> inverse;
	ComputeViewProjMatrix(inverse);
	inverse.Inverse();
	mViewVolume.Init(inverse);
}

void KIVOGfxDevice::ApplySkeleton(const KIVOMatrixList* matrices) {
	if (mShader) mShader->UpdateWorldMatrixArray(matrices);
}

void KIVOGfxDevice::SetUVStageRange(uint32_t input, uint32_t output) {
	if (input == mUVInputStage && output == mUVOutputStage) return;
	mUVInputStage = input;
	mUVOutputStage = output;
	RefreshCpuUVTransform();
}

void KIVOGfxDevice::LoadUVTransform(const QXMetaMatrix4x4<float>& transform) {
	if (mUVTransform.IsSame(transform)) return;
	mUVTransform.Init(transform);
	RefreshCpuUVTransform();
}

void KIVOGfxDevice::LoadUVTransform(const QXMetaAffine3D<float>& transform) {
	QXMetaMatrix4x4<float> matrix;
	matrix.Init(transform);
	LoadUVTransform(matrix);
}

void KIVOGfxDevice::ResetUVTransform() {
	LoadUVTransform(Identity());
}

void KIVOGfxDevice::RefreshCpuUVTransform() {
	// UVs are transformed on the CPU only for output stage 1, and an identity matrix is skipped to
	// save the work per vertex.
	mCpuUVTransform = mUVOutputStage == 1 && !mUVTransform.IsIdent();
}

// --- resources and the GL delete queue

void KIVOGfxDevice::RegisterResource(KIVOGfxResource& resource) {
	// The list node is a member of the resource, so a resource has to be unregistered before it is
	// destroyed while the device lives; otherwise ReloadResources() would walk into freed memory.
	mResources.PushBack(resource.mLink);
}

void KIVOGfxDevice::UnregisterResource(KIVOGfxResource& resource) {
	mResources.Remove(resource.mLink);
}

void KIVOGfxDevice::ReloadResources() {
	for (QXLeanLink<KIVOGfxResource*>* link = mResources.Head(); link; link = link->Next()) {
		KIVOGfxResource* resource = link->Data();
		// The loss is reported first, so a resource lets go of its state from the old context
		// before it loads its CPU side again.
		resource->LoseContext();
		resource->LoadCPUSide();
	}
}

// The queue is emptied right after the push, so the delete reaches GL within this call and the
// context must be current.
void KIVOGfxDevice::QueueGLDelete(uint32_t type, uint32_t resourceID) {
	mDeleteQueue.Push(KIVOGfxDeleter {resourceID, type});
	ProcessGLDeletes();
}

void KIVOGfxDevice::ProcessGLDeletes() {
	for (uint32_t i = 0; i < mDeleteQueue.GetTop(); ++i) DeleteGLObject(mDeleteQueue.Data()[i]);
	mDeleteQueue.Reset();
}

void KIVOGfxDevice::DeleteGLObject(const KIVOGfxDeleter& deleter) {
	switch (deleter.mType) {
		case GL_OBJECT_BUFFER: qglDeleteBuffer(deleter.mResourceID); break;
		case GL_OBJECT_FRAMEBUFFER: qglDeleteFramebuffer(deleter.mResourceID); break;
		case GL_OBJECT_PROGRAM: qglDeleteProgram(deleter.mResourceID); break;
		case GL_OBJECT_SHADER: qglDeleteShader(deleter.mResourceID); break;
		case GL_OBJECT_TEXTURE: qglDeleteTexture(deleter.mResourceID); break;
		case GL_OBJECT_RENDERBUFFER: qglDeleteRenderbuffer(deleter.mResourceID); break;
		default: break;
	}
}

void KIVOGfxDevice::ReleaseGLResources() {
	// Released before the queue is processed, so a delete queued by letting it go is still carried
	// out.
	mDefaultTexture.Set(*this, nullptr);
	ProcessGLDeletes();
	qx_free(mStream);
	mStream = nullptr;
	mStreamSize = 0;
	mWritePosition = 0;
}

// --- script interface

int KIVOGfxDevice::_getFrameBuffer(lua_State* L) {
	KIVOLuaState state(L);
	// Gives the default buffer, not the one currently bound, whereas _getViewSize() reports the
	// size of the current one.
	state.Push(static_cast<KIVOLuaObject*>(Get()->GetDefaultBuffer()));
	return 1;
}

int KIVOGfxDevice::_getMaxTextureUnits(lua_State* L) {
	KIVOLuaState state(L);
	state.Push(Get()->GetTextureUnitCount());
	return 1;
}

int KIVOGfxDevice::_getViewSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxDevice* device = Get();
	state.Push(device->GetViewWidth());
	state.Push(device->GetViewHeight());
	return 2;
}

int KIVOGfxDevice::_isProgrammable(lua_State* L) {
	KIVOLuaState state(L);
	state.Push(Get()->IsProgrammable());
	return 1;
}

// A texture, or any value a texture loads from; anything else stores none.
int KIVOGfxDevice::_setDefaultTexture(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGfxDevice* device = Get();
	KIVOTextureBase* texture = state.GetLuaObject<KIVOTextureBase>(1, false);
	if (!texture) {
		// A value that loads as some other kind of graphics state ends up null through AsType, and
		// the default texture is then cleared.
		KIVOGfxState* loaded = KIVOTexture::AffirmFromLua(state, 1);
		texture = loaded ? loaded->AsType<KIVOTextureBase>() : nullptr;
		// a value that loads nothing (a missing file) stores no texture
		if (texture && texture->GetState() == KIVOGfxResource::STATE_EMPTY) {
			delete texture;
			texture = nullptr;
		}
	}
	device->SetDefaultTexture(texture);
	if (!texture) return 0;
	state.Push(static_cast<KIVOLuaObject*>(texture));
	return 1;
}

int KIVOGfxDevice::_setPenColor(lua_State* L) {
	KIVOLuaState state(L);
	// Missing components count as 1, so three arguments give an opaque colour and none give white.
	Get()->SetPenRGBA(state.ReadValue<float>(1, 1), state.ReadValue<float>(2, 1), state.ReadValue<float>(3, 1), state.ReadValue<float>(4, 1));
	return 0;
}

int KIVOGfxDevice::_setPenWidth(lua_State* L) {
	KIVOLuaState state(L);
	Get()->ApplyPenWidth(state.ReadValue<float>(1, 1));
	return 0;
}

int KIVOGfxDevice::_setPointSize(lua_State*) {
	return 0;
}
