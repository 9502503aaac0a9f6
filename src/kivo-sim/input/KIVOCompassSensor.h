/*
 * Declares a sensor that keeps only the latest heading, with no per-step state to clear.
 */
#ifndef KIVO_COMPASS_SENSOR_H
#define KIVO_COMPASS_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

// The last compass heading.
class KIVOCompassSensor : public KIVOSensor {
public:
	KIVOCompassSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOCompassSensor>::Get(); }
	const char* TypeName() const override { return "KIVOCompassSensor"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOCompassSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;
	static void WriteEvent(QXStream& queue, float heading);

private:
	static int _getHeading(lua_State* L);

	// Stays 0 until the first event, so a script cannot tell that from a real heading of 0.
	float mHeading = 0.0f;
};

#endif
