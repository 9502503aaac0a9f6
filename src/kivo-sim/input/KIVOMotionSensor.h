/*
 * Declares the sensor behind the manager's level events: WriteEvent encodes a reading when it is
 * queued, and ReadEvent decodes it on the target sensor during Update.
 */
#ifndef KIVO_MOTION_SENSOR_H
#define KIVO_MOTION_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

// The last accelerometer reading ("level"): x, y and z.
class KIVOMotionSensor : public KIVOSensor {
public:
	KIVOMotionSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOMotionSensor>::Get(); }
	const char* TypeName() const override { return "KIVOMotionSensor"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOMotionSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;
	static void WriteEvent(QXStream& queue, float x, float y, float z);

private:
	static int _getLevel(lua_State* L);

	// Holds the latest reading and is not cleared between steps, since ClearFrameState is not
	// overridden.
	float mX = 0.0f;
	float mY = 0.0f;
	float mZ = 0.0f;
};

#endif
