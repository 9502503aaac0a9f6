/*
 * Holds what glyph caches share: the whole-cache image built through the subclass's FillImage, and
 * the script access to the colour format.
 */
#include "kivo-sim/text/KIVOGlyphCacheBase.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/gfx/KIVOImage.h"

KIVOGlyphCacheBase::KIVOGlyphCacheBase() {
	BeginRTTI<KIVOGlyphCacheBase>(this);
	ExtendRTTI<KIVOLuaObject>(this);
	EndRTTI();
}

KIVOImage* KIVOGlyphCacheBase::GetImage() {
	KIVOImage* image = new KIVOImage();
	// FillImage decides whether there is an image at all; on failure the blank one is deleted
	// here, so callers need only test for null.
	if (FillImage(*image)) return image;
	delete image;
	return nullptr;
}

void KIVOGlyphCacheBase::FillInterfaceTable(KIVOLuaState& state) {
	KIVOLuaObject::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setColorFormat", _setColorFormat},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOGlyphCacheBase::_setColorFormat(lua_State* L) {
	KIVOLuaState state(L);
	KIVOGlyphCacheBase* self = KIVOLogMgr::LuaSetup<KIVOGlyphCacheBase>(state, "U");
	if (!self) return 0;
	self->mColorFormat = state.ReadValue<uint32_t>(2, 0);
	return 0;
}
