/*
 * Connects vector curves to Lua: setKey stores a key's timing and its vector, and getValueAtTime
 * returns the three components evaluated at a time.
 */
#include "kivo-sim/anim/KIVOAnimCurveVec.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVOAnimCurveVec::KIVOAnimCurveVec() {
	SimpleRTTI<KIVOAnimCurveBase>(this);
}

KIVOLuaClass* KIVOAnimCurveVec::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOAnimCurveVec>::Get();
}

void KIVOAnimCurveVec::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOAnimCurveVec>::Get()->FinishRegistration();
}

void KIVOAnimCurveVec::FillInterfaceTable(KIVOLuaState& state) {
	KIVOAnimCurveBase::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getValueAtTime", _getValueAtTime},
		{"setKey", _setKey},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOAnimCurveVec::_getValueAtTime(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveVec* self = KIVOLogMgr::LuaSetup<KIVOAnimCurveVec>(state, "UN");
	if (!self) return 0;
	// Without keys this is the zero vector, so the script still gets three numbers.
	const QXMetaVec3D<float> value = self->GetValue(state.ReadValue<float>(2, 0.0f));
	state.Push(value.x);
	state.Push(value.y);
	state.Push(value.z);
	return 3;
}

int KIVOAnimCurveVec::_setKey(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveVec* self = KIVOLogMgr::LuaSetup<KIVOAnimCurveVec>(state, "UNNNN");
	uint32_t index = 0;
	// The 3 is the sample's width: with the index at 2 and the time at 3, the vector fills 4 to 6,
	// and mode and weight follow it.
	if (!self || !self->SetKeyFromLua(state, 3, index)) return 0;
	self->SetSample(index, state.GetVec3D<float>(4));
	return 0;
}
