#ifndef KIVO_MULTI_TEXTURE_H
#define KIVO_MULTI_TEXTURE_H

#include "kivo-sim/gfx/KIVOGfxState.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

class KIVOTextureBase;

// Textures bound together for one draw, slot i on texture unit i, for
// shaders that sample several. Binding stops at the first empty slot. Every
// filled slot pins its texture, so a texture in two slots stays held until
// both let it go.
class KIVOMultiTexture : public KIVOGfxState {
public:
	// Far more than any device has texture units, and few enough to allocate.
	static constexpr uint32_t MAX_SLOTS = 1u << 20;

	KIVOMultiTexture();
	~KIVOMultiTexture() override;

	bool ApplyGfxState() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOMultiTexture"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// count empty slots in place of the old ones, whose pins go; a count past
	// MAX_SLOTS is logged and ignored.
	void Reserve(uint32_t count);
	// Ignored for a slot past the slots.
	void SetTexture(uint32_t slot, KIVOTextureBase* texture);
	KIVOTextureBase* GetTexture(uint32_t slot) const { return slot < mTextures.Size() ? mTextures[slot] : nullptr; }
	uint32_t Size() const { return mTextures.Size(); }

private:
	void Release();

	static int _reserve(lua_State* L);
	static int _setTexture(lua_State* L);

	QXLeanArray<KIVOTextureBase*> mTextures;
};

#endif
