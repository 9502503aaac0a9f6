#include "kivo-sim/input/KIVOSensor.h"

#include "kivo-core/KIVOLogMgr.h"

#include <cstdio>

namespace {

// Payload bytes by sensor type; a touch payload is shorter for a cancel.
const uint32_t kPayloadSize[KIVOSensor::TOTAL] = {
	1, // button: down
	4, // compass: heading
	8, // joystick: x, y
	5, // keyboard: key code, down
	12, // motion: x, y, z
	36, // location: three doubles, three floats
	8, // pointer: x, y
	20, // touch: kind, id, x, y, time
	4, // wheel: delta
};

const uint32_t kTouchKindSize = 4;
const uint32_t kTouchCancelKind = 3;

} // namespace

KIVOSensor::KIVOSensor() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOSensor::~KIVOSensor() {
	mCallback.Reset();
}

void KIVOSensor::FillClassTable(KIVOLuaState& state) {
	KIVOLuaSetRejectNew(state);
}

void KIVOSensor::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"setCallback", _setCallback},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVOSensor::SkipEvent(QXStream& queue, uint32_t type) {
	if (type >= TOTAL) return false;
	uint32_t size = kPayloadSize[type];
	if (type == TOUCH) {
		const uint32_t kind = queue.Read<uint32_t>(0);
		size = kind == kTouchCancelKind ? 0 : size - kTouchKindSize;
	}
	return size == 0 || queue.Seek(size, SEEK_CUR) == 0;
}

int KIVOSensor::_setCallback(lua_State* L) {
	KIVOLuaState state(L);
	KIVOSensor* self = KIVOLogMgr::LuaSetup<KIVOSensor>(state, "U");
	if (!self) return 0;
	lua_settop(L, 2);
	self->mCallback.Capture(state, 2);
	return 0;
}
