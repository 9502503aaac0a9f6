/*
 * Builds an input device's sensors and publishes them to Lua. ReserveSensors must size the slot
 * table first; DefineSensor then has MakeSensor pick a class from the type id, stores the type and
 * name, and sets the sensor as a field on the device's own script object. GetSensor and
 * ClearSensorStates work on the same slots and serve the input manager, which looks up a record's
 * sensor by id and resets per-step state.
 */
#include "kivo-sim/input/KIVOInputDevice.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOButtonSensor.h"
#include "kivo-sim/input/KIVOCompassSensor.h"
#include "kivo-sim/input/KIVOJoystickSensor.h"
#include "kivo-sim/input/KIVOKeyboardSensor.h"
#include "kivo-sim/input/KIVOLocationSensor.h"
#include "kivo-sim/input/KIVOMotionSensor.h"
#include "kivo-sim/input/KIVOPointerSensor.h"
#include "kivo-sim/input/KIVOSensor.h"
#include "kivo-sim/input/KIVOTouchSensor.h"
#include "kivo-sim/input/KIVOWheelSensor.h"

KIVOInputDevice::KIVOInputDevice() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOInputDevice::~KIVOInputDevice() {
	mSensors.Clear();
}

KIVOLuaClass* KIVOInputDevice::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOInputDevice>::Get();
}

void KIVOInputDevice::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOInputDevice>::Get()->FinishRegistration();
}

void KIVOInputDevice::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "getExtendedName", static_cast<lua_CFunction>(_getExtendedName));
	KIVOLuaSetRejectNew(state);
}

KIVOSensor* KIVOInputDevice::MakeSensor(uint8_t sensorID, uint32_t type) {
	// Set takes a reference on the new sensor before it releases the slot's old one, so defining
	// an id again replaces its sensor.
	const auto hold = [this, sensorID](KIVOSensor* made) { mSensors.Elem(sensorID).Set(*this, made); };
	switch (type) {
		case KIVOSensor::BUTTON: return MakeHeld<KIVOButtonSensor>(hold);
		case KIVOSensor::COMPASS: return MakeHeld<KIVOCompassSensor>(hold);
		case KIVOSensor::JOYSTICK: return MakeHeld<KIVOJoystickSensor>(hold);
		case KIVOSensor::KEYBOARD: return MakeHeld<KIVOKeyboardSensor>(hold);
		case KIVOSensor::MOTION: return MakeHeld<KIVOMotionSensor>(hold);
		case KIVOSensor::LOCATION: return MakeHeld<KIVOLocationSensor>(hold);
		case KIVOSensor::POINTER: return MakeHeld<KIVOPointerSensor>(hold);
		case KIVOSensor::TOUCH: return MakeHeld<KIVOTouchSensor>(hold);
		case KIVOSensor::WHEEL: return MakeHeld<KIVOWheelSensor>(hold);
		default: return nullptr;
	}
}

void KIVOInputDevice::ReserveSensors(uint8_t count) {
	mSensors.Init(count);
}

void KIVOInputDevice::DefineSensor(uint8_t sensorID, const char* name, uint32_t type) {
	if (sensorID >= mSensors.Size()) return;
	KIVOSensor* sensor = MakeSensor(sensorID, type);
	if (!sensor) return;
	// A new sensor's type starts as TOTAL, which matches no event type; until the real id is
	// stored, the manager's AcceptsEvent turns its events away.
	sensor->SetType(type);
	sensor->SetName(name);

	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	// With no runtime the sensor stays in its slot and can still take events; it just gets no
	// script field.
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (!PushToLua(state)) return;
	state.SetField(-1, sensor->GetName().c_str(), static_cast<KIVOLuaObject*>(sensor));
}

KIVOSensor* KIVOInputDevice::GetSensor(uint8_t sensorID) {
	// Null stands for both an id outside the table and a slot not yet defined.
	return sensorID < mSensors.Size() ? mSensors.Elem(sensorID).Get() : nullptr;
}

void KIVOInputDevice::ClearSensorStates() {
	for (uint32_t i = 0; i < mSensors.Size(); ++i) {
		if (KIVOSensor* sensor = mSensors.Elem(i).Get()) sensor->ClearFrameState();
	}
}

int KIVOInputDevice::_getExtendedName(lua_State* L) {
	KIVOLuaState state(L);
	KIVOInputDevice* self = KIVOLogMgr::LuaSetup<KIVOInputDevice>(state, "U");
	if (!self) return 0;
	state.Push(self->mExtendedName.c_str());
	return 1;
}
