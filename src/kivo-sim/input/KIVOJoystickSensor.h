/*
 * Declares the sensor that keeps a joystick's latest vector, filled by ReadEvent during the
 * manager's Update and read by scripts through getVector or the callback.
 */
#ifndef KIVO_JOYSTICK_SENSOR_H
#define KIVO_JOYSTICK_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

// The stick vector of the last event.
class KIVOJoystickSensor : public KIVOSensor {
public:
	KIVOJoystickSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOJoystickSensor>::Get(); }
	const char* TypeName() const override { return "KIVOJoystickSensor"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOJoystickSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;

private:
	static int _getVector(lua_State* L);

	// Scripts see a zero vector until the first event arrives.
	float mX = 0.0f;
	float mY = 0.0f;
};

#endif
