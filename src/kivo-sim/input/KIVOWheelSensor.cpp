/*
 * Reads wheel deltas from the event queue, adds them up and reports each one to the callback.
 */
#include "kivo-sim/input/KIVOWheelSensor.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOWheelSensor::KIVOWheelSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOWheelSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getDelta", _getDelta},
		{"getValue", _getValue},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOWheelSensor::WriteEvent(QXStream& queue, float delta) {
	queue.Write<float>(delta);
}

// Events of 1 and 2 in one step call back twice; afterwards getDelta gives 2, the latest, while
// getValue has grown by 3.
void KIVOWheelSensor::ReadEvent(QXStream& queue) {
	mDelta = queue.Read<float>(0.0f);
	mValue += mDelta;
	InvokeCallback(mDelta);
}

int KIVOWheelSensor::_getDelta(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWheelSensor* self = KIVOLogMgr::LuaSetup<KIVOWheelSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mDelta);
	return 1;
}

int KIVOWheelSensor::_getValue(lua_State* L) {
	KIVOLuaState state(L);
	KIVOWheelSensor* self = KIVOLogMgr::LuaSetup<KIVOWheelSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mValue);
	return 1;
}
