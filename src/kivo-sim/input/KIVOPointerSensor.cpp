/*
 * Moves pointer positions from the event queue into members that scripts read with getLoc or
 * receive in the callback.
 */
#include "kivo-sim/input/KIVOPointerSensor.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOPointerSensor::KIVOPointerSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOPointerSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getLoc", _getLoc},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Two 32-bit integers make the 8 bytes SkipEvent expects; they are signed, so negative positions
// survive the queue.
void KIVOPointerSensor::WriteEvent(QXStream& queue, int32_t x, int32_t y) {
	queue.Write<int32_t>(x);
	queue.Write<int32_t>(y);
}

void KIVOPointerSensor::ReadEvent(QXStream& queue) {
	mX = queue.Read<int32_t>(0);
	mY = queue.Read<int32_t>(0);
	InvokeCallback(mX, mY);
}

int KIVOPointerSensor::_getLoc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPointerSensor* self = KIVOLogMgr::LuaSetup<KIVOPointerSensor>(state, "U");
	if (!self) return 0;
	state.Push(self->mX);
	state.Push(self->mY);
	return 2;
}
