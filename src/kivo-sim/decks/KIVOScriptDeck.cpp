#include "kivo-sim/decks/KIVOScriptDeck.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"

namespace {

// The callback pushed; false, with nothing left to call, when it is gone.
bool PushCallback(KIVOLuaMemberRef& callback, KIVOLuaState& state) {
	if (!callback.PushValue(state)) return false;
	return lua_isfunction(state, -1);
}

} // namespace

KIVOScriptDeck::KIVOScriptDeck() {
	SimpleRTTI<KIVODeck>(this);
	mDefaultShaderID = KIVOShaderMgr::LINE_SHADER;
}

KIVOScriptDeck::~KIVOScriptDeck() {
	mOnDraw.Reset();
	mOnRect.Reset();
	mOnTotalRect.Reset();
}

KIVOLuaClass* KIVOScriptDeck::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOScriptDeck>::Get();
}

void KIVOScriptDeck::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOScriptDeck>::Get()->FinishRegistration();
}

void KIVOScriptDeck::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setDrawCallback", _setDrawCallback},
		{"setRect", _setRect},
		{"setRectCallback", _setRectCallback},
		{"setTotalRectCallback", _setTotalRectCallback},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOScriptDeck::DrawItemAt(uint32_t item, float xOff, float yOff, float, float xScale, float yScale, float) {
	if (!mOnDraw) return;
	KIVOScopedLuaState state = ScopedSelfForCall();
	if (!PushCallback(mOnDraw, state)) return;

	// the set-up of the immediate-mode drawing functions, in model space
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	device->UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
	device->SetVertexStageRange(KIVOGfxDevice::STAGE_MODEL, KIVOGfxDevice::STAGE_CLIP);
	device->SetUVStageRange(0, 1);

	state.Push(item);
	state.Push(xOff);
	state.Push(yOff);
	state.Push(xScale);
	state.Push(yScale);
	state.ProtectedCall(5, 0);
}

KIVOScopedLuaState KIVOScriptDeck::ScopedSelfForCall() {
	// A script may drop its last reference to the deck and collect garbage
	// inside a callback: the userdata on the stack keeps the deck until the
	// call has returned and its caller is done with it.
	return ScopedSelf();
}

template <typename PUSH_ARGUMENTS>
QXBox KIVOScriptDeck::CallRectCallback(KIVOLuaMemberRef& callback, int argumentCount, PUSH_ARGUMENTS pushArguments) {
	if (!callback) return FlatBox(mRect);
	KIVOScopedLuaState state = ScopedSelfForCall();
	if (!PushCallback(callback, state)) return FlatBox(mRect);
	pushArguments(state);
	// a callback that failed left nothing to read: the set rect stands
	if (state.ProtectedCall(argumentCount, 4) != 0) return FlatBox(mRect);
	QXMetaRect<float> rect = state.GetRect<float>(state.TopIndex() - 3);
	rect.Bless();
	return FlatBox(rect);
}

QXBox KIVOScriptDeck::ComputeItemBounds(uint32_t item) {
	return CallRectCallback(mOnRect, 1, [item](KIVOLuaState& state) { state.Push(item); });
}

QXBox KIVOScriptDeck::ComputeDeckBounds() {
	return CallRectCallback(mOnTotalRect, 0, [](KIVOLuaState&) {});
}

int KIVOScriptDeck::_setDrawCallback(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScriptDeck* self = KIVOLogMgr::LuaSetup<KIVOScriptDeck>(state, "UF");
	if (self) self->mOnDraw.Capture(*self, state, 2);
	return 0;
}

int KIVOScriptDeck::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScriptDeck* self = KIVOLogMgr::LuaSetup<KIVOScriptDeck>(state, "UNNNN");
	if (!self) return 0;
	self->mRect = state.GetRect<float>(2);
	self->InvalidateBounds();
	return 0;
}

int KIVOScriptDeck::_setRectCallback(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScriptDeck* self = KIVOLogMgr::LuaSetup<KIVOScriptDeck>(state, "UF");
	if (self) self->mOnRect.Capture(*self, state, 2);
	return 0;
}

int KIVOScriptDeck::_setTotalRectCallback(lua_State* L) {
	KIVOLuaState state(L);
	KIVOScriptDeck* self = KIVOLogMgr::LuaSetup<KIVOScriptDeck>(state, "UF");
	if (!self) return 0;
	self->mOnTotalRect.Capture(*self, state, 2);
	self->InvalidateBounds();
	return 0;
}
