#ifndef KIVO_LOCATION_SENSOR_H
#define KIVO_LOCATION_SENSOR_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/input/KIVOSensor.h"

// The last location fix. Scripts get each position value followed by its
// accuracy, then the speed, which is not the order of the record.
class KIVOLocationSensor : public KIVOSensor {
public:
	KIVOLocationSensor();

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<KIVOLocationSensor>::Get(); }
	const char* TypeName() const override { return "KIVOLocationSensor"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType() { KIVOLuaFactoryClass<KIVOLocationSensor>::Get()->FinishRegistration(); }

	void ReadEvent(QXStream& queue) override;
	static void WriteEvent(QXStream& queue, double longitude, double latitude, double altitude, float hAccuracy,
		float vAccuracy, float speed);

private:
	static int _getLocation(lua_State* L);


	double mLongitude = 0.0;
	double mLatitude = 0.0;
	double mAltitude = 0.0;
	float mHAccuracy = 0.0f;
	float mVAccuracy = 0.0f;
	float mSpeed = 0.0f;
};

#endif
