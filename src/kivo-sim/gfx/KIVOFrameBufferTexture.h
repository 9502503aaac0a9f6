#ifndef KIVO_FRAME_BUFFER_TEXTURE_H
#define KIVO_FRAME_BUFFER_TEXTURE_H

#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"

#include <cstdint>

// An off-screen target whose colour lands in a texture: a frame buffer with
// its render table, and a texture props can draw with. Its GL frame buffer,
// render buffers and texture are built at its first render or bind, and
// again after a context loss; the picture is not kept, the next render
// draws it again.
class KIVOFrameBufferTexture : public KIVOFrameBuffer, public KIVOTextureBase {
public:
	KIVOFrameBufferTexture();
	~KIVOFrameBufferTexture() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFrameBufferTexture"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	// Renders only once built; a target that cannot be built is skipped.
	void RenderFrame() override;

	bool IsReloadable() override { return true; }
	void OnBuildGPUObject() override;
	void OnQueueGPUDelete() override;
	void OnForgetGPUObject() override;
	void OnLoadCPUData() override {}
	bool HasGPUObject() override { return mGLFramebuffer != 0; }

	// Formats are the texture class's render-buffer constants; 0 is none.
	void Init(uint32_t width, uint32_t height, uint32_t colorFormat, uint32_t depthFormat, uint32_t stencilFormat);

	uint32_t GetColorBuffer() const { return mGLColorBuffer; }
	uint32_t GetDepthBuffer() const { return mGLDepthBuffer; }
	uint32_t GetStencilBuffer() const { return mGLStencilBuffer; }

	// The name a frame-buffer status is logged with.
	static const char* StatusName(uint32_t status);

private:
	static int _init(lua_State* L);

	uint32_t mGLColorBuffer = 0;
	uint32_t mGLDepthBuffer = 0;
	uint32_t mGLStencilBuffer = 0;
	uint32_t mColorFormat = 0;
	uint32_t mDepthFormat = 0;
	uint32_t mStencilFormat = 0;
};

#endif
