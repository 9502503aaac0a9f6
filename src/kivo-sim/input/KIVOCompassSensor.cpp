/*
 * Passes compass headings from the event queue to scripts, which can poll the last one or take
 * each through the callback. WriteEvent and ReadEvent must agree on the single float.
 */
#include "kivo-sim/input/KIVOCompassSensor.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOCompassSensor::KIVOCompassSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOCompassSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getHeading", _getHeading},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOCompassSensor::WriteEvent(QXStream& queue, float heading) {
	queue.Write<float>(heading);
}

void KIVOCompassSensor::ReadEvent(QXStream& queue) {
	// Stored first, so getHeading called from the callback returns the new heading.
	mHeading = queue.Read<float>(0.0f);
	InvokeCallback(mHeading);
}

int KIVOCompassSensor::_getHeading(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCompassSensor* self = KIVOLogMgr::LuaSetup<KIVOCompassSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mHeading);
	return 1;
}
