/*
 * Keeps a table of textures that scripts fill and hands the whole object to the graphics device
 * when its state is applied. Reserve must come first, because SetTexture ignores a slot the table
 * lacks. Reserve, SetTexture and the destructor between them keep one pin for each filled slot.
 */
#include "kivo-sim/gfx/KIVOMultiTexture.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOTextureBase.h"

KIVOMultiTexture::KIVOMultiTexture() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOMultiTexture::~KIVOMultiTexture() {
	Release();
}

// The device gets this object rather than the textures, and its answer is passed on as the result.
bool KIVOMultiTexture::ApplyGfxState() {
	return KIVOGfxDevice::Get()->BindMultiTexture(this);
}

KIVOLuaClass* KIVOMultiTexture::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOMultiTexture>::Get();
}

void KIVOMultiTexture::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOMultiTexture>::Get();
}

void KIVOMultiTexture::FillInterfaceTable(KIVOLuaState& state) {
	KIVOGfxState::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserve", _reserve},
		{"setTexture", _setTexture},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOMultiTexture::Release() {
	// Clearing the table first would lose the pointers and leave their pins held.
	for (uint32_t i = 0; i < mTextures.Size(); ++i) UnpinObject(mTextures[i]);
	mTextures.Clear();
}

void KIVOMultiTexture::Reserve(uint32_t count) {
	if (count > MAX_SLOTS) {
		KIVOLogPrintf("%s: cannot reserve %u slots\n", TypeName(), count);
		return;
	}
	Release();
	// The old textures are gone by now, so a failed allocation leaves no slots.
	if (!mTextures.Init(count)) return;
	// SetTexture compares with and unpins what a slot held before, so no slot may start undefined.
	mTextures.Fill(nullptr);
}

void KIVOMultiTexture::SetTexture(uint32_t slot, KIVOTextureBase* texture) {
	if (slot >= mTextures.Size() || mTextures[slot] == texture) return;
	// the new one is pinned first: the old one may be all that keeps it alive
	PinObject(texture);
	UnpinObject(mTextures[slot]);
	mTextures[slot] = texture;
}

int KIVOMultiTexture::_reserve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMultiTexture* self = KIVOLogMgr::LuaSetup<KIVOMultiTexture>(state, "U");
	if (!self) return 0;
	self->Reserve(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOMultiTexture::_setTexture(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMultiTexture* self = KIVOLogMgr::LuaSetup<KIVOMultiTexture>(state, "UN");
	if (!self) return 0;
	// slot 0 from a script wraps past every slot, as the unsigned arithmetic had it
	self->SetTexture(state.ReadValue<uint32_t>(2, 1) - 1, state.GetLuaObject<KIVOTextureBase>(3, true));
	return 0;
}
