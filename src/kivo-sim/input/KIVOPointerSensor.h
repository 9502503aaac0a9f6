/*
 * Declares the sensor for pointer positions, whose static WriteEvent and virtual ReadEvent are the
 * two ends of one record format and must change together.
 */
#ifndef KIVO_POINTER_SENSOR_H
#define KIVO_POINTER_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

#include <cstdint>

// The pointer location of the last event.
class KIVOPointerSensor : public KIVOSensor {
public:
	KIVOPointerSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOPointerSensor>::Get(); }
	const char* TypeName() const override { return "KIVOPointerSensor"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOPointerSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;
	static void WriteEvent(QXStream& queue, int32_t x, int32_t y);

private:
	static int _getLoc(lua_State* L);

	// The position persists across steps until another event replaces it.
	int32_t mX = 0;
	int32_t mY = 0;
};

#endif
