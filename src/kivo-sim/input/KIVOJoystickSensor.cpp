/*
 * Reads a stick's x and y from the event queue, keeps them for getVector and passes them to the
 * script callback.
 */
#include "kivo-sim/input/KIVOJoystickSensor.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOJoystickSensor::KIVOJoystickSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOJoystickSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getVector", _getVector},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOJoystickSensor::ReadEvent(QXStream& queue) {
	// Both members are stored before the callback runs, so getVector called from inside it returns
	// the new vector.
	mX = queue.Read<float>(0.0f);
	mY = queue.Read<float>(0.0f);
	InvokeCallback(mX, mY);
}

int KIVOJoystickSensor::_getVector(lua_State* L) {
	KIVOLuaState state(L);
	KIVOJoystickSensor* self = KIVOLogMgr::LuaSetup<KIVOJoystickSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mX);
	state.Push(self->mY);
	return 2;
}
