#ifndef KIVO_INPUT_DEVICE_H
#define KIVO_INPUT_DEVICE_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/input/KIVOHeldObject.h"
#include "kivo-sim/input/KIVOSensor.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

// A named input device holding its sensors by id. Scripts reach each sensor
// as a field of the device's object, named after the sensor.
class KIVOInputDevice : public KIVOLuaObject {
public:
	KIVOInputDevice();
	~KIVOInputDevice() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOInputDevice"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Empty slots for ids 0 .. count-1; the sensors the old table held are released.
	void ReserveSensors(uint8_t count);
	// An id outside the table, or a type no sensor class has, leaves the slot as it is.
	void DefineSensor(uint8_t sensorID, const char* name, uint32_t type);
	KIVOSensor* GetSensor(uint8_t sensorID);
	void ClearSensorStates();

	const STLString& GetName() const { return mName; }
	void SetName(const char* name) { mName = name ? name : ""; }
	bool IsActive() const { return mIsActive; }

private:
	// A new sensor of the type in the slot, held there before anything else
	// is done with it (holding can raise a Lua error); null for an unknown type.
	KIVOSensor* MakeSensor(uint8_t sensorID, uint32_t type);
	static int _getExtendedName(lua_State* L);

	STLString mName;
	STLString mExtendedName;
	bool mIsActive = true;
	QXLeanArray<KIVOHeldObject<KIVOSensor>> mSensors;
};

#endif
