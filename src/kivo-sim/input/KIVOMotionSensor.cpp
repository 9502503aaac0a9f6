/*
 * Moves three-axis readings from the event queue into members that scripts read with getLevel or
 * receive in the callback.
 */
#include "kivo-sim/input/KIVOMotionSensor.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOMotionSensor::KIVOMotionSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOMotionSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getLevel", _getLevel},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Three floats make 12 bytes, the length SkipEvent passes over for a motion record; ReadEvent must
// take them in the same order.
void KIVOMotionSensor::WriteEvent(QXStream& queue, float x, float y, float z) {
	queue.Write<float>(x);
	queue.Write<float>(y);
	queue.Write<float>(z);
}

void KIVOMotionSensor::ReadEvent(QXStream& queue) {
	mX = queue.Read<float>(0.0f);
	mY = queue.Read<float>(0.0f);
	mZ = queue.Read<float>(0.0f);
	InvokeCallback(mX, mY, mZ);
}

int KIVOMotionSensor::_getLevel(lua_State* L) {
	KIVOLuaState state(L);
	KIVOMotionSensor* self = KIVOLogMgr::LuaSetup<KIVOMotionSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mX);
	state.Push(self->mY);
	state.Push(self->mZ);
	return 3;
}
