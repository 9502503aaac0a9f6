#include "kivo-sim/gfx/KIVOFrameBuffer.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-gfx/qgl.h"
#include "qx-util/QXColorVec.h"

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
