#ifndef KIVO_WHEEL_SENSOR_H
#define KIVO_WHEEL_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

// A wheel's running value, the sum of every delta, and the delta of the
// step's latest event (0 in a step without one).
class KIVOWheelSensor : public KIVOSensor {
public:
	KIVOWheelSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOWheelSensor>::Get(); }
	const char* TypeName() const override { return "KIVOWheelSensor"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOWheelSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;
	static void WriteEvent(QXStream& queue, float delta);
	void ClearFrameState() override { mDelta = 0.0f; }

private:
	static int _getDelta(lua_State* L);
	static int _getValue(lua_State* L);

	float mValue = 0.0f;
	float mDelta = 0.0f;
};

#endif
