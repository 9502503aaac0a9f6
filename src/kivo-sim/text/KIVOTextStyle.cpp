/*
 * Holds the font, size, scale and colour for a run of text and lets scripts read and change them.
 * Each script function gets its style from LuaSetup, returns no results when that yields none, and
 * otherwise works on the fields inherited from KIVOTextStyleState. Font changes go through
 * SetFont, which keeps the pin in step with mFont. The script setters for font and size also
 * schedule an update; those for colour and scale do not.
 */
#include "kivo-sim/text/KIVOTextStyle.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/text/KIVOFont.h"
#include "qx-util/color/QXPackedColor.h"

KIVOTextStyle::KIVOTextStyle() {
	SimpleRTTI<KIVONode>(this);
}

KIVOTextStyle::~KIVOTextStyle() {
	// Gives back the pin that SetFont took on the current font.
	SetFont(nullptr);
}

KIVOLuaClass* KIVOTextStyle::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTextStyle>::Get();
}

void KIVOTextStyle::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTextStyle>::Get()->FinishRegistration();
}

// A style shows scripts only its own eight methods: no node constants or
// listener methods.
void KIVOTextStyle::FillClassTable(KIVOLuaState&) {}

void KIVOTextStyle::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"getColor", _getColor},
		{"getFont", _getFont},
		{"getScale", _getScale},
		{"getSize", _getSize},
		{"setColor", _setColor},
		{"setFont", _setFont},
		{"setScale", _setScale},
		{"setSize", _setSize},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOTextStyle::SetFont(KIVOFont* font) {
	if (font == mFont) return;
	// The new font is pinned before the old one is let go, and the test above keeps one style from
	// pinning the same font twice.
	PinObject(font);
	UnpinObject(mFont);
	mFont = font;
}

void KIVOTextStyle::Init(KIVOTextStyle& other) {
	SetFont(other.mFont);
	mSize = other.mSize;
	mColor = other.mColor;
}

void KIVOTextStyle::AffirmGlyph(uint32_t code) {
	if (mFont) mFont->AffirmGlyph(mSize, code);
}

int KIVOTextStyle::_getColor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "U");
	if (!self) return 0;
	// The lowest byte goes first, so the results are red, green, blue and alpha from 0 to 1:
	// 0xFF0000FF pushes 1, 0, 0, 1.
	for (uint32_t shift = 0; shift < 32; shift += 8) {
		state.Push(static_cast<float>((self->mColor >> shift) & 0xFF) / 255.0f);
	}
	return 4;
}

int KIVOTextStyle::_getFont(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "U");
	if (!self || !self->mFont) return 0;
	state.Push(static_cast<KIVOLuaObject*>(self->mFont));
	return 1;
}

int KIVOTextStyle::_getScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "U");
	if (!self) return 0;
	state.Push(self->mScale);
	return 1;
}

int KIVOTextStyle::_getSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "U");
	if (!self) return 0;
	state.Push(self->mSize);
	return 1;
}

int KIVOTextStyle::_setColor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "UNNN");
	if (!self) return 0;
	// Alpha is opaque unless a fourth number is given. Colour moves no glyph (see NeedsLayout), so
	// no update is scheduled.
	self->mColor = state.ReadColor32(2, 0, 0, 0, 1);
	return 0;
}

int KIVOTextStyle::_setFont(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "U");
	if (!self) return 0;
	self->SetFont(state.GetLuaObject<KIVOFont>(2, true));
	self->ScheduleUpdate();
	return 0;
}

int KIVOTextStyle::_setScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "U");
	if (!self) return 0;
	self->mScale = state.ReadValue<float>(2, 1.0f);
	return 0;
}

int KIVOTextStyle::_setSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextStyle* self = KIVOLogMgr::LuaSetup<KIVOTextStyle>(state, "UN");
	if (!self) return 0;
	// The value at 3 counts as 72 when left out; NativeSize makes the stored size from both.
	self->SetSize(KIVOFont::NativeSize(state.ReadValue<float>(2, 0), state.ReadValue<float>(3, 72)));
	self->ScheduleUpdate();
	return 0;
}
