#include "kivo-sim/gfx/KIVOFrameBuffer.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "qx-gfx/qgl.h"
#include "qx-util/QXColorVec.h"
#include "qx-vfs/qx_functions.h"

#include <cstring>

KIVOFrameBuffer::KIVOFrameBuffer() : mClearFlags(QGL_CLEAR_COLOR_BUFFER_BIT) {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOLuaClass* KIVOFrameBuffer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOFrameBuffer>::Get();
}

void KIVOFrameBuffer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOFrameBuffer>::Get();
}

void KIVOFrameBuffer::RenderFrame() {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	const uint32_t drawCount = device->GetDrawCount();
	device->BindFrameBuffer(this);
	device->DisableScissor();

	if (mClearFlags & QGL_CLEAR_COLOR_BUFFER_BIT) {
		QXColorVec color;
		color.FromPackedRGBA(mClearColor);
		qglClearColor(color.r, color.g, color.b, color.a);
	}
	if (mClearFlags) {
		// a depth clear must not be masked off
		device->ApplyDepthMask(true);
		qglClear(mClearFlags);
	}

	device->FlushBatch();
	device->ProcessGLDeletes();
	mLastDrawCount = device->GetDrawCount() - drawCount;
}

void KIVOFrameBuffer::SetBufferSize(uint32_t width, uint32_t height) {
	mBufferWidth = width;
	mBufferHeight = height;
}

bool KIVOFrameBuffer::GrabImage(KIVOImage& image) {
	image.Clear();
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	if (!device->IsFramebufferSupported() || !mBufferWidth || !mBufferHeight) return false;
	const size_t rowBytes = static_cast<size_t>(mBufferWidth) * 4;
	const size_t size = rowBytes * mBufferHeight;
	if (size > 0xFFFFFFFFu) return false;
	uint8_t* pixels = static_cast<uint8_t*>(qx_malloc(size));
	if (!pixels) return false;

	device->BindFrameBuffer(this);
	qglReadPixels(0, 0, static_cast<int>(mBufferWidth), static_cast<int>(mBufferHeight), pixels);
	// GL hands the bottom row first
	uint8_t* swap = static_cast<uint8_t*>(qx_malloc(rowBytes));
	if (swap) {
		for (uint32_t y = 0; y < mBufferHeight / 2; ++y) {
			uint8_t* top = pixels + rowBytes * y;
			uint8_t* bottom = pixels + rowBytes * (mBufferHeight - 1 - y);
			memcpy(swap, top, rowBytes);
			memcpy(top, bottom, rowBytes);
			memcpy(bottom, swap, rowBytes);
		}
	}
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
	const float yMin = height - rect.yMax;
	const float yMax = height - rect.yMin;
	rect.yMin = yMin;
	rect.yMax = yMax;
	return rect;
}
