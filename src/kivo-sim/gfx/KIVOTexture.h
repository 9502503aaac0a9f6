#ifndef KIVO_TEXTURE_H
#define KIVO_TEXTURE_H

#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

class KIVOGfxState;
class QXStream;

// The texture scripts and decks load from a file, an image, a data buffer
// or a stream. It keeps its source so the GL texture can be built again
// whenever the resource needs it: a file texture keeps only its path and
// decodes the file again; a memory texture keeps its picture or its PVR
// bytes for as long as it lives.
class KIVOTexture : public KIVOTextureBase {
public:
	static constexpr uint32_t DEFAULT_TRANSFORM = KIVOImage::TRUECOLOR | KIVOImage::PREMULTIPLY_ALPHA;

	KIVOTexture();
	~KIVOTexture() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOTexture"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	void ReadFromSerializer(KIVOLuaState& state, KIVODeserializer& deserializer) override;
	void WriteToSerializer(KIVOLuaState& state, KIVOSerializer& serializer) override;
	static void RegisterLuaType();

	bool IsReloadable() override;
	void OnFreeCPUData() override;
	void OnBuildGPUObject() override;
	void OnLoadCPUData() override;

	// A missing file is reported (with its absolute path) and leaves the texture empty.
	void InitFromFile(const char* path, uint32_t transform, const char* debugName);
	// A copy of the picture: later changes to the image do not reach the texture.
	void InitFromImage(const KIVOImage& image, const char* debugName);
	void InitFromImageRect(const KIVOImage& image, int x, int y, int width, int height, const char* debugName);
	// A PNG or JPEG picture, else a PVR file, from the stream's cursor.
	void InitFromStream(QXStream& stream, uint32_t transform, const char* debugName);
	// From the script value at the index (image, data buffer, stream or path),
	// with the transform and debug name after it; whether it was one of those.
	bool Init(KIVOLuaState& state, int index);
	// The texture (or set of textures) a script value stands for: a texture
	// as it is, else a new texture loaded from the value; null for values no
	// texture loads from. made, when given, tells whether the texture was
	// loaded for this call (the caller's to let go) or is the script's own.
	// A texture made here is bound first and its userdata stays pushed, so
	// that it lives until the caller holds it and an error raised meanwhile
	// (reading the value, or holding it) leaves it to the collector.
	static KIVOGfxState* AffirmFromLua(KIVOLuaState& state, int index, bool* made = nullptr);

	const STLString& GetPath() const { return mPath; }
	const KIVOImage& GetImage() const { return mImage; }
	bool HasPvrData() const { return mData != nullptr; }

private:
	void FreeData();

	static int _load(lua_State* L);

	STLString mPath;
	uint32_t mTransform = DEFAULT_TRANSFORM;
	KIVOImage mImage;
	uint8_t* mData = nullptr;
	uint32_t mDataSize = 0;
};

#endif
