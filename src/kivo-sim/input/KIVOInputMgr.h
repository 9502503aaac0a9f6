#ifndef KIVO_INPUT_MGR_H
#define KIVO_INPUT_MGR_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/input/KIVOHeldObject.h"
#include "kivo-sim/input/KIVOInputDevice.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/streams/QXMemStream.h"

#include <cstdint>
#include <map>
#include <tuple>

// The input devices and the event queue of a context. The host queues
// records between simulation steps; at the start of each step Update hands
// them, in order, to the sensors they name.
class KIVOInputMgr : public KIVOGlobalClass<KIVOInputMgr, KIVOLuaObject> {
public:
	KIVOInputMgr();
	~KIVOInputMgr() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOInputMgr"; }
	static void RegisterLuaType();

	// Set-up, done once by the host before events are queued. Reserving a
	// table again releases what the old one held.
	void SetConfigName(const char* name);
	void ReserveDevices(uint8_t count);
	void DefineDevice(uint8_t deviceID, const char* name);
	void ReserveSensors(uint8_t deviceID, uint8_t count);
	void DefineSensor(uint8_t deviceID, uint8_t sensorID, const char* name, uint32_t type);

	KIVOInputDevice* GetDevice(uint8_t deviceID);
	KIVOSensor* GetSensor(uint8_t deviceID, uint8_t sensorID);
	// The device resolves and is active, and the sensor resolves with the type.
	bool AcceptsEvent(uint8_t deviceID, uint8_t sensorID, uint32_t type);

	// Each queue operation writes a record only when AcceptsEvent says so.
	void QueueCompassEvent(uint8_t deviceID, uint8_t sensorID, float heading);
	void QueueLevelEvent(uint8_t deviceID, uint8_t sensorID, float x, float y, float z);
	void QueueLocationEvent(uint8_t deviceID, uint8_t sensorID, double longitude, double latitude, double altitude,
		float hAccuracy, float vAccuracy, float speed);
	// The host's touch id may be any value, 0 included; the record carries a
	// small non-zero id that stays the same from the touch's first down to its up.
	void QueueTouchEvent(uint8_t deviceID, uint8_t sensorID, uint64_t hostTouchID, bool down, float x, float y);
	void QueueTouchCancel(uint8_t deviceID, uint8_t sensorID);
	// The desktop's keyboard and mouse.
	void QueueButtonEvent(uint8_t deviceID, uint8_t sensorID, bool down);
	void QueueKeyboardEvent(uint8_t deviceID, uint8_t sensorID, uint32_t keyCode, bool down);
	void QueuePointerEvent(uint8_t deviceID, uint8_t sensorID, int32_t x, int32_t y);
	void QueueWheelEvent(uint8_t deviceID, uint8_t sensorID, float delta);

	// Once per simulation step, before the actions run.
	void Update();

	// Bytes queued since the last Update.
	uint32_t GetQueuedBytes() { return mQueue.GetCursor(); }

private:
	void WriteEventHeader(uint8_t deviceID, uint8_t sensorID, uint32_t type);
	// The queue id for a host touch id, made on first sight.
	uint32_t MapTouchID(uint8_t deviceID, uint8_t sensorID, uint64_t hostTouchID);
	void ForgetTouchIDs(uint8_t deviceID, uint8_t sensorID);

	using TouchKey = std::tuple<uint8_t, uint8_t, uint64_t>;

	QXMemStream mQueue;
	QXLeanArray<KIVOHeldObject<KIVOInputDevice>> mDevices;
	std::map<TouchKey, uint32_t> mTouchIDs;
	uint32_t mNextTouchID = 1;
};

#endif
