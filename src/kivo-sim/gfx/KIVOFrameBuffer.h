#ifndef KIVO_FRAME_BUFFER_H
#define KIVO_FRAME_BUFFER_H

#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/QXMetaRect.h"

#include <cstdint>

class KIVOImage;

// A render target: its size and the GL frame buffer that binding it binds
// (0, GL's default, for the view's own). Window rectangles (y down) become
// GL device rectangles (y up) against its height.
class KIVOFrameBuffer : public virtual KIVOLuaObject {
public:
	KIVOFrameBuffer();
	~KIVOFrameBuffer() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFrameBuffer"; }
	static void RegisterLuaType();

	// Binds, clears and flushes the target once; the device's draw count
	// during it is kept as the last draw count.
	virtual void RenderFrame();

	void AssignGLFramebuffer(uint32_t glFramebuffer) { mGLFramebuffer = glFramebuffer; }
	uint32_t GetGLFramebuffer() const { return mGLFramebuffer; }
	void SetBufferSize(uint32_t width, uint32_t height);
	uint32_t GetBufferWidth() const { return mBufferWidth; }
	uint32_t GetBufferHeight() const { return mBufferHeight; }
	uint32_t GetLastDrawCount() const { return mLastDrawCount; }
	QXMetaRect<float> GetBufferRect() const;
	// Binds the target and reads its pixels into the image as RGBA_8888,
	// top row first; false (the image empty) without a GL frame buffer to
	// read or a size.
	bool GrabImage(KIVOImage& image);
	QXMetaRect<float> WindowRectToDevice(QXMetaRect<float> rect) const;

protected:
	uint32_t mClearFlags;
	uint32_t mClearColor = 0;
	uint32_t mBufferWidth = 0;
	uint32_t mBufferHeight = 0;
	uint32_t mGLFramebuffer = 0;
	uint32_t mLastDrawCount = 0;
};

#endif
