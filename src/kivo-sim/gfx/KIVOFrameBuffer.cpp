/*
 * Runs one frame of a render target: bind, clear, draw the script's render table, then serve a
 * grab and call the script back. The script methods mostly store requests, which RenderFrame picks
 * up later in a fixed order. GrabImage does the pixel reading for such grabs and can also be
 * called by itself. The buffer size decides how much is read and how window rectangles are turned
 * over.
 */
#include "kivo-sim/gfx/KIVOFrameBuffer.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVORenderTable.h"
#include "kivo-sim/gfx/KIVORenderable.h"
#include "qx-gfx/qgl.h"
#include "qx-vfs/qx_functions.h"

#include <cstring>

namespace {

// Called for objects met while walking the render table; one that is not a renderable is passed
// over.
void RenderRenderable(KIVOLuaObject& object) {
	if (KIVORenderable* renderable = static_cast<RTTIBase&>(object).AsType<KIVORenderable>()) renderable->Render();
}

} // namespace

KIVOFrameBuffer::KIVOFrameBuffer() {
	SimpleRTTI<KIVOClearableView>(this);
}

KIVOFrameBuffer::~KIVOFrameBuffer() {
	mGrabImage.Set(*this, nullptr);
}

KIVOLuaClass* KIVOFrameBuffer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOFrameBuffer>::Get();
}

void KIVOFrameBuffer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOFrameBuffer>::Get()->FinishRegistration();
}

void KIVOFrameBuffer::FillInterfaceTable(KIVOLuaState& state) {
	KIVOClearableView::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getPerformanceDrawCount", _getPerformanceDrawCount},
		{"getRenderTable", _getRenderTable},
		{"grabNextFrame", _grabNextFrame},
		{"onRender", _onRender},
		{"setRenderTable", _setRenderTable},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOFrameBuffer::RenderFrame() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// The device's counter keeps running, so the frame's share is a difference: 120 before and 135
	// after gives 15. Draws made inside the callbacks are included.
	const uint32_t drawCount = device->GetDrawCount();
	device->BindFrameBuffer(this);
	device->DisableScissor();
	ClearBuffers();
	RenderTable();
	// Quads still waiting in the batch must reach the target before ServeGrab reads its pixels.
	device->FlushBatch();
	device->ProcessGLDeletes();
	// The grab precedes the render callback, so what that callback draws is not in the grabbed
	// image.
	ServeGrab();
	CallBack(mRenderCallback);
	mLastDrawCount = device->GetDrawCount() - drawCount;
}

void KIVOFrameBuffer::RenderTable() {
	if (!mRenderTable) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	mRenderTable.PushValue(state);
	KIVORenderTable::Walk(state, -1, RenderRenderable);
}

void KIVOFrameBuffer::ServeGrab() {
	if (!mGrabNextFrame) return;
	// Lowered before the callback runs, so a callback that calls grabNextFrame again gets the
	// following frame; lowering it afterwards would wipe out that request.
	mGrabNextFrame = false;
	// without an image there is nothing to grab into, and nothing to report
	if (!mGrabImage) return;
	// The result is not looked at: the callback runs after a failed grab too, and the image may
	// then be empty.
	GrabImage(*mGrabImage);
	CallBack(mGrabCallback);
}

void KIVOFrameBuffer::CallBack(KIVOLuaMemberRef& callback) {
	if (!callback) return;
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (callback.PushValue(state) && lua_isfunction(state, -1)) state.ProtectedCall(0, 0);
}

void KIVOFrameBuffer::SetBufferSize(uint32_t width, uint32_t height) {
	mBufferWidth = width;
	mBufferHeight = height;
}

bool KIVOFrameBuffer::GrabImage(KIVOImage& image) {
	// Emptied first, so that each early return below leaves no old picture behind.
	image.Clear();
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	if (!device->IsFramebufferSupported() || !mBufferWidth || !mBufferHeight) return false;
	// Four bytes per RGBA pixel, widened before multiplying: 1920 x 1080 gives rows of 7,680 bytes
	// and 8,294,400 in all.
	const size_t rowBytes = static_cast<size_t>(mBufferWidth) * 4;
	const size_t size = rowBytes * mBufferHeight;
	if (size > 0xFFFFFFFFu) return false;
	uint8_t* pixels = static_cast<uint8_t*>(qx_malloc(size));
	if (!pixels) return false;

	// This target stays bound on return; a caller in the middle of drawing elsewhere has to bind
	// its own again.
	device->BindFrameBuffer(this);
	qglReadPixels(0, 0, static_cast<int>(mBufferWidth), static_cast<int>(mBufferHeight), pixels);
	// GL hands the bottom row first
	uint8_t* swap = static_cast<uint8_t*>(qx_malloc(rowBytes));
	if (swap) {
		// Rows trade places from the outside in. With 5 rows, 0 and 4 swap, then 1 and 3, and row
		// 2 stays put.
		for (uint32_t y = 0; y < mBufferHeight / 2; ++y) {
			uint8_t* top = pixels + rowBytes * y;
			uint8_t* bottom = pixels + rowBytes * (mBufferHeight - 1 - y);
			memcpy(swap, top, rowBytes);
			memcpy(top, bottom, rowBytes);
			memcpy(bottom, swap, rowBytes);
		}
	}
	// If the spare row could not be allocated, the grab fails rather than deliver an upside-down
	// image.
	const bool grabbed = swap && image.InitFromBitmap(pixels, mBufferWidth, mBufferHeight, QXPackedColor::RGBA_8888, true);
	qx_free(swap);
	qx_free(pixels);
	return grabbed;
}

QXMetaRect<float> KIVOFrameBuffer::GetBufferRect() const {
	QXMetaRect<float> rect;
	rect.Init(0, 0, static_cast<float>(mBufferWidth), static_cast<float>(mBufferHeight));
	return rect;
}

QXMetaRect<float> KIVOFrameBuffer::WindowRectToDevice(QXMetaRect<float> rect) const {
	rect.Bless();
	const float height = static_cast<float>(mBufferHeight);
	// Both edges are worked out before either is stored, since each needs the other's old value.
	// At height 600, window y 100 to 250 becomes device y 350 to 500.
	const float yMin = height - rect.yMax;
	const float yMax = height - rect.yMin;
	rect.yMin = yMin;
	rect.yMax = yMax;
	return rect;
}

// --- script interface

int KIVOFrameBuffer::_getPerformanceDrawCount(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFrameBuffer* self = KIVOLogMgr::LuaSetup<KIVOFrameBuffer>(state, "U");
	if (!self) return 0;
	state.Push(self->mLastDrawCount);
	return 1;
}

int KIVOFrameBuffer::_getRenderTable(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFrameBuffer* self = KIVOLogMgr::LuaSetup<KIVOFrameBuffer>(state, "U");
	if (!self) return 0;
	self->mRenderTable.PushValue(state);
	return 1;
}

int KIVOFrameBuffer::_grabNextFrame(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFrameBuffer* self = KIVOLogMgr::LuaSetup<KIVOFrameBuffer>(state, "U");
	if (!self) return 0;
	// Without an image argument the one from an earlier call is used again, whereas the callback
	// is replaced or dropped on each call.
	if (KIVOImage* image = state.GetLuaObject<KIVOImage>(2, true)) self->mGrabImage.Set(*self, image);
	if (state.HasTypeAt(3, LUA_TFUNCTION)) {
		self->mGrabCallback.Capture(*self, state, 3);
	} else {
		self->mGrabCallback.Reset();
	}
	self->mGrabNextFrame = true;
	return 0;
}

int KIVOFrameBuffer::_onRender(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFrameBuffer* self = KIVOLogMgr::LuaSetup<KIVOFrameBuffer>(state, "U");
	if (!self) return 0;
	if (state.HasTypeAt(2, LUA_TFUNCTION)) {
		self->mRenderCallback.Capture(*self, state, 2);
	} else {
		self->mRenderCallback.Reset();
	}
	return 0;
}

// Any value is kept; one that is not a table renders nothing.
int KIVOFrameBuffer::_setRenderTable(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFrameBuffer* self = KIVOLogMgr::LuaSetup<KIVOFrameBuffer>(state, "U");
	if (!self) return 0;
	if (lua_isnoneornil(L, 2)) {
		// Nil or no argument lets the table go, and RenderTable then draws nothing.
		self->mRenderTable.Reset();
	} else {
		self->mRenderTable.Capture(state, 2);
	}
	return 0;
}
