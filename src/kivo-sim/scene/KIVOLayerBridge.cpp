/*
 * Keeps references to a source transform and two layers for a transform that scripts set up. The
 * three start empty and are filled together when a script's init call passes through _init to
 * Init; OnNodeUpdate tests them and the destructor empties them.
 */
#include "kivo-sim/scene/KIVOLayerBridge.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/scene/KIVOLayer.h"

KIVOLayerBridge::KIVOLayerBridge() {
	SimpleRTTI<KIVOTransform>(this);
}

KIVOLayerBridge::~KIVOLayerBridge() {
	mSourceTransform.Set(*this, nullptr);
	mSourceLayer.Set(*this, nullptr);
	mDestLayer.Set(*this, nullptr);
}

KIVOLuaClass* KIVOLayerBridge::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOLayerBridge>::Get();
}

void KIVOLayerBridge::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOLayerBridge>::Get()->FinishRegistration();
}

void KIVOLayerBridge::OnNodeUpdate() {
	// Nothing to carry across yet: the bridge stays where it was made, so a
	// half-tied bridge and a whole one look the same to scripts.
	if (!mSourceTransform || !mSourceLayer || !mDestLayer) return;
}

void KIVOLayerBridge::Init(KIVOTransformBase* sourceTransform, KIVOLayer* sourceLayer, KIVOLayer* destLayer) {
	// Tested before the first assignment, so a call with one object missing keeps the earlier
	// three instead of mixing old and new.
	if (!sourceTransform || !sourceLayer || !destLayer) return;
	SetDependentMember<KIVOTransformBase>(mSourceTransform, sourceTransform);
	SetDependentMember<KIVOLayer>(mSourceLayer, sourceLayer);
	SetDependentMember<KIVOLayer>(mDestLayer, destLayer);
}

void KIVOLayerBridge::FillClassTable(KIVOLuaState& state) {
	KIVOTransform::FillClassTable(state);
}

void KIVOLayerBridge::FillInterfaceTable(KIVOLuaState& state) {
	// The base goes first, so init joins the transform's methods in the same table.
	KIVOTransform::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"init", _init},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOLayerBridge::_init(lua_State* L) {
	KIVOLuaState state(L);
	// Four userdata: the bridge at 1, its three objects at 2 to 4.
	KIVOLayerBridge* self = KIVOLogMgr::LuaSetup<KIVOLayerBridge>(state, "UUUU");
	if (!self) return 0;
	// all three are read, so each wrong class is logged
	KIVOTransformBase* sourceTransform = state.GetLuaObject<KIVOTransformBase>(2, true);
	KIVOLayer* sourceLayer = state.GetLuaObject<KIVOLayer>(3, true);
	KIVOLayer* destLayer = state.GetLuaObject<KIVOLayer>(4, true);
	// A null from any read makes Init leave the bridge as it was.
	self->Init(sourceTransform, sourceLayer, destLayer);
	return 0;
}
