/*
 * Ties the text layout to the scene, to the action system and to Lua. Script calls change the
 * layout's fields, and many also schedule a new layout; the node update rebuilds it and, if asked,
 * flips it for y-up space, and Draw then shows its sprites. mReveal is the number of sprites to
 * show: spooling raises it step by step until it reaches the sprite count, which ends the action.
 * IsDone and the debug overlay rebuild the layout before they read its sprites or lines.
 */
#include "kivo-sim/text/KIVOTextBox.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/scene/KIVODebugLines.h"
#include "kivo-sim/scene/KIVODraw.h"
#include "qx-util/maths/QXSaturate.h"

namespace {

// The frame ordered so that min <= max on each axis.
QXMetaRect<float> Ordered(QXMetaRect<float> rect) {
	rect.Bless();
	return rect;
}

} // namespace

// The node handed to the layout is this same object. Bases are built in the order the class
// declares them, so KIVOProp and KIVOAction are complete by the time the layout gets the
// reference.
KIVOTextBox::KIVOTextBox() : KIVOTextLayout(static_cast<KIVONode&>(*this)) {
	BeginRTTI<KIVOTextBox>(this);
	ExtendRTTI<KIVOProp>(this);
	ExtendRTTI<KIVOAction>(this);
	EndRTTI();
	SetMask(3);
}

KIVOTextBox::~KIVOTextBox() {
	// Runs before any base destructor, while the prop, action and layout parts are all still
	// whole.
	ReleaseAll();
}

KIVOLuaClass* KIVOTextBox::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTextBox>::Get();
}

void KIVOTextBox::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTextBox>::Get()->FinishRegistration();
}

void KIVOTextBox::FillClassTable(KIVOLuaState& state) {
	// Both bases write into the same table first and the box's own constants come last, so the
	// box's value stays if a name occurs twice.
	KIVOProp::FillClassTable(state);
	KIVOAction::FillClassTable(state);
	state.SetField(-1, "LEFT_JUSTIFY", static_cast<uint32_t>(LEFT_JUSTIFY));
	state.SetField(-1, "CENTER_JUSTIFY", static_cast<uint32_t>(CENTER_JUSTIFY));
	state.SetField(-1, "RIGHT_JUSTIFY", static_cast<uint32_t>(RIGHT_JUSTIFY));
	state.SetField(-1, "WORD_BREAK_NONE", static_cast<uint32_t>(WORD_BREAK_NONE));
	state.SetField(-1, "WORD_BREAK_CHAR", static_cast<uint32_t>(WORD_BREAK_CHAR));
}

void KIVOTextBox::FillInterfaceTable(KIVOLuaState& state) {
	KIVOProp::FillInterfaceTable(state);
	KIVOAction::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"clearHighlights", _clearHighlights},
		{"getAlignment", _getAlignment},
		{"getGlyphScale", _getGlyphScale},
		{"getLineSpacing", _getLineSpacing},
		{"getRect", _getRect},
		{"getStringBounds", _getStringBounds},
		{"getStyle", _getStyle},
		{"more", _more},
		{"nextPage", _nextPage},
		{"reserveCurves", _reserveCurves},
		{"revealAll", _revealAll},
		{"setAlignment", _setAlignment},
		{"setCurve", _setCurve},
		{"setGlyphScale", _setGlyphScale},
		{"setHighlight", _setHighlight},
		{"setLineSpacing", _setLineSpacing},
		{"setLetterSpacing", _setLetterSpacing},
		{"setRect", _setRect},
		{"setReveal", _setReveal},
		{"setSnapToViewportScale", _setSnapToViewportScale},
		{"setSpeed", _setSpeed},
		{"setString", _setString},
		{"setStyle", _setStyle},
		{"setWordBreak", _setWordBreak},
		{"setYFlip", _setYFlip},
		{"spool", _spool},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOTextBox::OnNodeUpdate() {
	// The prop's update comes first, because the flip below changes the matrices it leaves behind.
	KIVOProp::OnNodeUpdate();
	if (CheckStyles()) {
		// A changed style can alter glyphs and their sizes, so the flag is set and the glyphs are
		// refreshed before RebuildLayout, within this same update.
		mNeedsLayout = true;
		RefreshGlyphs();
	}
	RebuildLayout();
	if (!mYFlip) return;
	// text laid out downwards from the frame's top reads upright in y-up
	// space: the frame maps onto itself with top and bottom exchanged
	QXMetaAffine3D<float> flip;
	// Gives y' = (yMin + yMax) - y. For a frame from -50 to 150 the sum is 100, so 150 goes to
	// -50, -50 to 150 and a line at 120 to -20. The sum is the same whichever edge is the larger.
	flip.ScRoTr(1, -1, 1, 0, 0, 0, 0, mFrame.yMin + mFrame.yMax, 0);
	// Two flips cancel each other, so this counts on a matrix that does not hold one from the
	// update before.
	mLocalToWorldMtx.Prepend(flip);
	// The inverse belonged to the unflipped matrix and must follow it, or points taken from world
	// to model space would land mirrored in the frame.
	mWorldToLocalMtx.Inverse(mLocalToWorldMtx);
	ForgetBuiltBasis();
	RefreshFiling();
}

uint32_t KIVOTextBox::ComputeModelBounds(QXBox& bounds) {
	// The bounds are the frame, flat in z, however little of it the text fills. The flip maps the
	// frame onto itself, so they hold with and without it.
	bounds.Init(mFrame.xMin, mFrame.yMax, mFrame.xMax, mFrame.yMin, 0, 0);
	return BOUNDS_OK;
}

void KIVOTextBox::Draw(int32_t) {
	if (!IsVisible() || !mReveal) return;
	KIVOGfxDevice& device = *KIVOGfxDevice::Get();
	// the UV transform, the prop's colour as the pen, its own shader and texture
	LoadGfxState();
	// The font shader is only the fallback; a shader set on the prop was bound with the state
	// above and stays.
	if (!GetShader()) device.BindShaderPreset(KIVOShaderMgr::FONT_SHADER);
	device.SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, GetLocalToWorld());
	device.SetVertexStageRange(0, 3);
	device.SetUVStageRange(0, 1);
	KIVOQuadBrush::BeginQuads(device);
	DrawSprites();
}

void KIVOTextBox::DrawDebugOverlay(int32_t) {
	// The lines read below must match the current text and frame, even if a change came after the
	// last update.
	RebuildLayout();
	KIVODraw::BindDrawState();
	KIVOGfxDevice& device = *KIVOGfxDevice::Get();
	device.SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, GetLocalToWorld());
	device.SetVertexStageRange(0, 3);
	KIVODebugLines* debugLines = KIVODebugLines::Get();
	if (debugLines->BindStyle(KIVODebugLines::TEXT_BOX)) KIVODraw::DrawRect(mFrame);
	QXLeanStack<KIVOTextLine, 8>& lines = GetLines();
	if (debugLines->BindStyle(KIVODebugLines::TEXT_BOX_BASELINES)) {
		for (uint32_t i = 0; i < lines.GetTop(); ++i) {
			const QXMetaRect<float>& rect = lines[i].mRect;
			// Lines run downwards with growing y, so the baseline is the ascent below the line's
			// top: a line at yMin 20 with an ascent of 12 has it at 32.
			const float y = rect.yMin + lines[i].mAscent;
			KIVODraw::DrawLine(rect.xMin, y, rect.xMax, y);
		}
	}
	if (debugLines->BindStyle(KIVODebugLines::TEXT_BOX_LAYOUT)) {
		for (uint32_t i = 0; i < lines.GetTop(); ++i) KIVODraw::DrawRect(lines[i].mRect);
	}
}

bool KIVOTextBox::IsDone() {
	// A box that is not running counts as done, so nothing waits on it.
	if (!IsActive()) return true;
	RebuildLayout();
	// With 40 sprites the action ends once mReveal is 40 or more; an empty page is done at once.
	return GetSprites().GetTop() <= mReveal;
}

void KIVOTextBox::OnStep(float step) {
	Spool(step);
}

int KIVOTextBox::_clearHighlights(lua_State* L) {
	KIVOLuaState state(L);
	// The bindings share this pattern: the string gives the expected argument types, the box
	// itself being the first, and a null self ends the call with no results.
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	self->ClearHighlights();
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_getAlignment(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	state.Push(self->mHAlign);
	state.Push(self->mVAlign);
	return 2;
}

int KIVOTextBox::_getGlyphScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	state.Push(self->mGlyphScale);
	return 1;
}

int KIVOTextBox::_getLineSpacing(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	state.Push(self->mLineSpacing);
	return 1;
}

int KIVOTextBox::_getRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	// Only the copy handed to the script is put in order; mFrame keeps its edges as they were set.
	state.Push(Ordered(self->mFrame));
	return 4;
}

int KIVOTextBox::_getStringBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UNN");
	if (!self) return 0;
	uint32_t base, top;
	// setHighlight converts its range by the same call, so the same two numbers mean the same
	// characters in both.
	ScriptRange(state.ReadValue<double>(2, 0), state.ReadValue<double>(3, 0), base, top);
	QXMetaRect<float> rect;
	// Without bounds for the range the script gets no values at all, not a zero rectangle.
	if (!self->GetStringBounds(base, top, rect)) return 0;
	state.Push(Ordered(rect));
	return 4;
}

int KIVOTextBox::_getStyle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	KIVOTextStyle* style = self->GetStyle(state.ReadValue<const char*>(2, nullptr));
	if (!style) return 0;
	state.Push(static_cast<KIVOLuaObject*>(style));
	return 1;
}

int KIVOTextBox::_more(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	state.Push(self->mMore);
	return 1;
}

int KIVOTextBox::_nextPage(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	// Called without an argument, the flag is true. The new page's lines and sprites come only
	// with the layout scheduled next.
	self->NextPage(state.ReadValue<bool>(2, true));
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_reserveCurves(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UN");
	if (!self) return 0;
	self->ReserveCurves(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOTextBox::_revealAll(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	self->mReveal = REVEAL_ALL;
	return 0;
}

int KIVOTextBox::_setAlignment(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UN");
	if (!self) return 0;
	self->mHAlign = state.ReadValue<uint32_t>(2, LEFT_JUSTIFY);
	self->mVAlign = state.ReadValue<uint32_t>(3, LEFT_JUSTIFY);
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_setCurve(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	// Only the box on the stack means no slot and no curve were given: all curves are dropped.
	if (state.TopIndex() == 1) {
		self->ClearCurves();
		self->ScheduleLayout();
		return 0;
	}
	KIVOAnimCurve* curve = state.GetLuaObject<KIVOAnimCurve>(3, true);
	if (!curve) return 0;
	// slot 0 (or none given as a number) becomes 2^32 - 1, outside every array
	self->SetCurve(state.ReadValue<uint32_t>(2, 1) - 1, curve);
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_setGlyphScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	self->mGlyphScale = state.ReadValue<float>(2, 1.0f);
	return 0;
}

int KIVOTextBox::_setHighlight(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UNN");
	if (!self) return 0;
	uint32_t base, top;
	ScriptRange(state.ReadValue<double>(2, 0), state.ReadValue<double>(3, 0), base, top);
	// The number of arguments picks the action: box:setHighlight(3, 7) leaves 3 values on the
	// stack and clears the range, while a colour from argument 4 on sets it.
	if (state.TopIndex() < 4) {
		self->ClearHighlight(base, top);
	} else {
		self->SetHighlight(base, top, state.ReadColor32(4, 1, 1, 1, 1));
	}
	return 0;
}

int KIVOTextBox::_setLineSpacing(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	self->mLineSpacing = state.ReadValue<float>(2, 0);
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_setLetterSpacing(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	self->mLetterSpacing = state.ReadValue<float>(2, 0);
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UNNNN");
	if (!self) return 0;
	self->mFrame = state.GetRect<float>(2);
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_setReveal(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UN");
	if (!self) return 0;
	self->mReveal = state.ReadValue<uint32_t>(2, self->mReveal);
	// The float counter is set together with the whole one, so that later spooling goes on from
	// the same glyph.
	self->mSpool = static_cast<float>(self->mReveal);
	return 0;
}

int KIVOTextBox::_setSnapToViewportScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UB");
	if (!self) return 0;
	self->mSnapToViewportScale = state.ReadValue<bool>(2, self->mSnapToViewportScale);
	return 0;
}

int KIVOTextBox::_setSpeed(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UN");
	if (!self) return 0;
	self->mSpeed = state.ReadValue<float>(2, self->mSpeed);
	return 0;
}

int KIVOTextBox::_setString(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "US");
	if (!self) return 0;
	self->SetText(state.ReadValue<const char*>(2, ""));
	return 0;
}

int KIVOTextBox::_setStyle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	const char* name = "";
	int styleIndex = 2;
	// The name is optional: setStyle(style) has the style as argument 2 and sets the unnamed one,
	// setStyle("big", style) has it as argument 3.
	if (state.HasTypeAt(2, LUA_TSTRING) && *state.ReadValue<const char*>(2, "")) {
		name = state.ReadValue<const char*>(2, "");
		styleIndex = 3;
	}
	self->SetStyle(name, state.GetLuaObject<KIVOTextStyle>(styleIndex, false));
	// The spans are reset after the new style is in place and before the layout that will use
	// them.
	self->ResetStyleSpans();
	self->ScheduleLayout();
	return 0;
}

int KIVOTextBox::_setWordBreak(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	self->mWordBreak = state.ReadValue<uint32_t>(2, WORD_BREAK_NONE);
	return 0;
}

int KIVOTextBox::_setYFlip(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "UB");
	if (!self) return 0;
	self->mYFlip = state.ReadValue<bool>(2, self->mYFlip);
	// An update is enough, without a new layout: the flip changes only the matrices in
	// OnNodeUpdate, and lines and sprites keep their places in the frame.
	self->ScheduleUpdate();
	return 0;
}

int KIVOTextBox::_spool(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBox* self = KIVOLogMgr::LuaSetup<KIVOTextBox>(state, "U");
	if (!self) return 0;
	const float count = state.ReadValue<float>(2, 0);
	// A plain cast of a negative or too large float to an unsigned integer is undefined in C++,
	// hence the saturation. mSpool takes the count as given, fraction included.
	self->mReveal = QXSaturate<uint32_t>(count);
	self->mSpool = count;
	// Started only after both counters are set: a box still showing its whole page from before
	// would count as done at the first check.
	self->Start();
	// the value on top: the box for box:spool(), else the count, so scripts
	// can wait on the box
	return 1;
}
