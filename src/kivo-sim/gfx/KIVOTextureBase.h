#ifndef KIVO_TEXTURE_BASE_H
#define KIVO_TEXTURE_BASE_H

#include "kivo-sim/gfx/KIVOGfxResource.h"
#include "qx-gfx/qgl.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/streams/STLString.h"

#include <cstddef>
#include <cstdint>

class KIVOImage;

// Base of every GL texture: one GL texture object with its size, filters,
// wrap mode, upload format and the memory it occupies. Filters and wrap go
// to GL lazily, when the texture is next bound after they changed or after
// it was created. Every allocation and release is reported to the device's
// texture-memory log. The kinds of texture say where the pixels come from.
class KIVOTextureBase : public KIVOGfxResource {
public:
	KIVOTextureBase();
	~KIVOTextureBase() override;

	bool ApplyGfxState() override;
	const char* TypeName() const override { return "KIVOTextureBase"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	bool IsReloadable() override { return false; }
	void OnActivate() override;
	void OnFreeCPUData() override;
	void OnQueueGPUDelete() override;
	void OnForgetGPUObject() override;
	void OnDeactivate() override;
	bool HasGPUObject() override { return mGLTexID != 0; }

	// Creates the GL texture from a truecolour picture, with a mip-map chain
	// when the minification filter asks for one. Pictures GL cannot take as
	// they are (RGBA 5551, indexed) create nothing, so the build fails.
	void CreateFromImage(const KIVOImage& image);
	// Sends a rectangle of the picture into the GL texture; a picture of
	// another size or format makes a new texture from the whole of it.
	void UpdateFromImage(const KIVOImage& image, QXMetaRect<int> rect);
	// Creates the GL texture from PVR file bytes held in memory. Bytes that
	// are not a consistent PVR file, and pixel types GL has no upload for,
	// create nothing; a GL error during the upload purges the resource.
	void CreateFromPVR(const void* data, size_t size);

	void SetFilterModes(uint32_t minFilter, uint32_t magFilter);
	void SetWrap(bool repeat) { mWrap = repeat ? QGL_REPEAT : QGL_CLAMP_TO_EDGE; }
	void SetDebugName(const char* name) { mDebugName = name ? name : ""; }
	const STLString& GetDebugName() const { return mDebugName; }

	uint32_t GetGLTexID() const { return mGLTexID; }
	uint32_t GetTexWidth() const { return mWidth; }
	uint32_t GetTexHeight() const { return mHeight; }
	uint32_t GetMinFilter() const { return mMinFilter; }
	uint32_t GetMagFilter() const { return mMagFilter; }
	uint32_t GetWrap() const { return mWrap; }
	uint32_t GetGLInternalFormat() const { return mGLInternalFormat; }
	uint32_t GetGLPixelType() const { return mGLPixelType; }
	uint32_t GetTextureSize() const { return mTextureSize; }

protected:
	void SetTextureSize(uint32_t width, uint32_t height) {
		mWidth = width;
		mHeight = height;
	}
	// After a GL error: the texture goes at once, uncounted, then
	// OnUploadFailed decides what becomes of the CPU side.
	void DiscardFailedTexture();
	// The kinds of texture that can load their pixels again let them go.
	virtual void OnUploadFailed() { Purge(); }

	STLString mDebugName;
	uint32_t mGLTexID = 0;
	uint32_t mWidth = 0;
	uint32_t mHeight = 0;
	uint32_t mMinFilter = QGL_LINEAR;
	uint32_t mMagFilter = QGL_NEAREST;
	uint32_t mWrap = QGL_CLAMP_TO_EDGE;
	uint32_t mGLInternalFormat = 0;
	uint32_t mGLPixelType = 0;
	uint32_t mTextureSize = 0;
	bool mIsDirty = false;

private:
	static int _getSize(lua_State* L);
	static int _release(lua_State* L);
	static int _setFilter(lua_State* L);
	static int _setWrap(lua_State* L);
};

#endif
