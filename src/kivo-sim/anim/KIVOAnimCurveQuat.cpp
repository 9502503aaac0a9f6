/*
 * Connects rotation curves to Lua: setKey turns three angles in degrees into the quaternion stored
 * for a key, and getValueAtTime evaluates the curve and turns the result back into angles. Keys
 * have to be reserved before they are set, because an index without a key is refused.
 */
#include "kivo-sim/anim/KIVOAnimCurveQuat.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVOAnimCurveQuat::KIVOAnimCurveQuat() {
	SimpleRTTI<KIVOAnimCurveBase>(this);
	// The base constructor leaves four zeros here, which is no rotation; the identity is one,
	// until an update or attribute write replaces it.
	mValue.Ident();
}

KIVOLuaClass* KIVOAnimCurveQuat::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOAnimCurveQuat>::Get();
}

void KIVOAnimCurveQuat::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOAnimCurveQuat>::Get()->FinishRegistration();
}

void KIVOAnimCurveQuat::SetSample(uint32_t index, float angle1, float angle2, float angle3) {
	QXQuaternion rotation;
	rotation.SetEuler(angle1, angle2, angle3);
	StoreSample(index, rotation);
}

void KIVOAnimCurveQuat::FillInterfaceTable(KIVOLuaState& state) {
	KIVOAnimCurveBase::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getValueAtTime", _getValueAtTime},
		{"setKey", _setKey},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOAnimCurveQuat::_getValueAtTime(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveQuat* self = KIVOLogMgr::LuaSetup<KIVOAnimCurveQuat>(state, "UN");
	if (!self) return 0;
	const QXQuaternion value = self->GetValue(state.ReadValue<float>(2, 0.0f));
	float angle1 = 0.0f;
	float angle2 = 0.0f;
	float angle3 = 0.0f;
	value.GetEulerDegrees(angle1, angle2, angle3);
	state.Push(angle1);
	state.Push(angle2);
	state.Push(angle3);
	return 3;
}

int KIVOAnimCurveQuat::_setKey(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAnimCurveQuat* self = KIVOLogMgr::LuaSetup<KIVOAnimCurveQuat>(state, "UNNNN");
	uint32_t index = 0;
	if (!self || !self->SetKeyFromLua(state, 3, index)) return 0;
	// Argument 2 is the index and 3 the time, so the angles are 4 to 6.
	const QXMetaVec3D<float> angles = state.GetVec3D<float>(4);
	self->SetSample(index, angles.x, angles.y, angles.z);
	return 0;
}
