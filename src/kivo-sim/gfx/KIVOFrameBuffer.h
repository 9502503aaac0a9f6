#ifndef KIVO_FRAME_BUFFER_H
#define KIVO_FRAME_BUFFER_H

#include "kivo-core/KIVOLuaRef.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/gfx/KIVOClearableView.h"
#include "qx-util/maths/QXMetaRect.h"

#include <cstdint>

class KIVOImage;

// A render target and what is drawn into it each frame: its size, the GL
// frame buffer that binding it binds (0, GL's default, for the view's own)
// and a script's render table. Window rectangles (y down) become GL device
// rectangles (y up) against its height.
class KIVOFrameBuffer : public KIVOClearableView {
public:
	KIVOFrameBuffer();
	~KIVOFrameBuffer() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFrameBuffer"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Binds, clears and renders the render table once, then serves a
	// pending grab and the render callback; the device's draw count during
	// it is kept as the last draw count.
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
	// read or a size. Frame grabs and the runner's screenshots both read here.
	bool GrabImage(KIVOImage& image);
	QXMetaRect<float> WindowRectToDevice(QXMetaRect<float> rect) const;

protected:
	static int _getPerformanceDrawCount(lua_State* L);
	static int _getRenderTable(lua_State* L);
	static int _grabNextFrame(lua_State* L);
	static int _onRender(lua_State* L);
	static int _setRenderTable(lua_State* L);

	void RenderTable();
	void ServeGrab();
	void CallBack(KIVOLuaMemberRef& callback);

	uint32_t mBufferWidth = 0;
	uint32_t mBufferHeight = 0;
	uint32_t mGLFramebuffer = 0;
	bool mGrabNextFrame = false;
	KIVOLuaSharedPtr<KIVOImage> mGrabImage;
	KIVOLuaMemberRef mGrabCallback;
	KIVOLuaMemberRef mRenderCallback;
	uint32_t mLastDrawCount = 0;
	KIVOLuaStrongRef mRenderTable;
};

#endif
