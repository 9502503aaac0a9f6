/*
 * Turns queued button events into held and per-step bits that scripts can poll, and also reports
 * each event through the sensor's callback. WriteEvent and ReadEvent must agree on the one-byte
 * record.
 */
#include "kivo-sim/input/KIVOButtonSensor.h"

#include "kivo-core/KIVOLogMgr.h"

KIVOButtonSensor::KIVOButtonSensor() {
	SimpleRTTI<KIVOSensor>(this);
}

void KIVOButtonSensor::FillInterfaceTable(KIVOLuaState& state) {
	KIVOSensor::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"down", _down},
		{"isDown", _isDown},
		{"isUp", _isUp},
		{"up", _up},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOButtonSensor::WriteEvent(QXStream& queue, bool down) {
	queue.Write<uint8_t>(down ? 1 : 0);
}

void KIVOButtonSensor::ReadEvent(QXStream& queue) {
	const bool down = queue.Read<bool>(false);
	// Applied before the callback, so a script polling from inside it sees the new state. A press
	// and release within one step take the bits from 0 to 3 to 6: down and up both answer true,
	// isDown false.
	KIVOButtonState::Apply(mState, down);
	InvokeCallback(down);
}

void KIVOButtonSensor::ClearFrameState() {
	KIVOButtonState::ClearFrame(mState);
}

int KIVOButtonSensor::PushState(lua_State* L, uint32_t bit, bool set) {
	KIVOLuaState state(L);
	KIVOButtonSensor* self = KIVOLogMgr::LuaSetup<KIVOButtonSensor>(state, "U");
	if (!self) return 0;
	// For isUp, set is false, so a clear IS_DOWN bit pushes true.
	state.Push(((self->mState & bit) != 0) == set);
	return 1;
}

int KIVOButtonSensor::_down(lua_State* L) {
	return PushState(L, KIVOButtonState::DOWN, true);
}

int KIVOButtonSensor::_isDown(lua_State* L) {
	return PushState(L, KIVOButtonState::IS_DOWN, true);
}

int KIVOButtonSensor::_isUp(lua_State* L) {
	return PushState(L, KIVOButtonState::IS_DOWN, false);
}

int KIVOButtonSensor::_up(lua_State* L) {
	return PushState(L, KIVOButtonState::UP, true);
}
