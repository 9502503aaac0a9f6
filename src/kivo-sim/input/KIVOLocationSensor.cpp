/*
 * Carries location fixes from the event queue to scripts, which can poll getLocation or receive
 * the same six values through the callback.
 */
#include "kivo-sim/input/KIVOLocationSensor.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOLocationSensor::KIVOLocationSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOLocationSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getLocation", _getLocation},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Writes three doubles and three floats, 24 + 12 = 36 bytes. ReadEvent must read them in this
// order, and the size must equal the location entry SkipEvent uses.
void KIVOLocationSensor::WriteEvent(QXStream& queue, double longitude, double latitude, double altitude,
	float hAccuracy, float vAccuracy, float speed) {
	queue.Write<double>(longitude);
	queue.Write<double>(latitude);
	queue.Write<double>(altitude);
	queue.Write<float>(hAccuracy);
	queue.Write<float>(vAccuracy);
	queue.Write<float>(speed);
}

void KIVOLocationSensor::ReadEvent(QXStream& queue) {
	mLongitude = queue.Read<double>(0.0);
	mLatitude = queue.Read<double>(0.0);
	mAltitude = queue.Read<double>(0.0);
	mHAccuracy = queue.Read<float>(0.0f);
	mVAccuracy = queue.Read<float>(0.0f);
	mSpeed = queue.Read<float>(0.0f);
	// Horizontal accuracy comes before altitude here, unlike in the record; getLocation returns
	// this same order, so change the two together.
	InvokeCallback(mLongitude, mLatitude, mHAccuracy, mAltitude, mVAccuracy, mSpeed);
}

int KIVOLocationSensor::_getLocation(lua_State* L) {
	KIVOLuaState state(L);
	KIVOLocationSensor* self = KIVOLogMgr::LuaSetup<KIVOLocationSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mLongitude);
	state.Push(self->mLatitude);
	state.Push(self->mHAccuracy);
	state.Push(self->mAltitude);
	state.Push(self->mVAccuracy);
	state.Push(self->mSpeed);
	return 6;
}
