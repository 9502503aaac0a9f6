#ifndef KIVO_IMAGE_TEXTURE_H
#define KIVO_IMAGE_TEXTURE_H

#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"
#include "qx-util/maths/QXMetaRect.h"

#include <cstdint>

// A texture that is at the same time an editable image: scripts draw into
// the image and invalidate what they changed, and the next bind brings the
// GL texture up to date. The picture stays in memory for the texture's whole
// life, so a lost context costs nothing but the upload.
class KIVOImageTexture : public KIVOTextureBase, public KIVOImage {
public:
	enum : uint32_t {
		STATUS_CLEAN = 0,
		STATUS_WHOLE = 1,
		STATUS_REGION = 2,
	};

	KIVOImageTexture();
	~KIVOImageTexture() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOImageTexture"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	bool IsReloadable() override { return true; }
	void OnFreeCPUData() override;
	void OnBuildGPUObject() override;
	void OnLoadCPUData() override {}
	bool HasGPUObject() override { return mGLTexID && mStatus == STATUS_CLEAN; }

	// The whole image must go to the GPU at the next bind.
	void MarkDirty();
	// The rectangle (clipped to the image) must; rectangles marked before the
	// next bind add up to their bounding rectangle.
	void MarkDirty(QXMetaRect<int> rect);

	uint32_t GetStatus() const { return mStatus; }
	const QXMetaRect<int>& GetRegion() const { return mRegion; }

protected:
	// The picture is the texture's only copy: it stays, and the build fails.
	void OnUploadFailed() override {}

private:
	void RequestUpload();

	static int _invalidate(lua_State* L);

	uint32_t mStatus = STATUS_WHOLE;
	QXMetaRect<int> mRegion {};
};

#endif
