/*
 * Turns host input calls into byte records and replays them to the sensors once per step. Set-up
 * runs from the outside in: reserve devices, define a device, reserve its sensors, define each
 * sensor. A queue call checks its target, writes a three-byte header and lets the sensor class
 * write the payload; Update later rewinds the same stream and reads it back. The stream's cursor
 * is both the write position and the count of queued bytes, so Update must leave it at zero.
 */
#include "kivo-sim/input/KIVOInputMgr.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/input/KIVOButtonSensor.h"
#include "kivo-sim/input/KIVOCompassSensor.h"
#include "kivo-sim/input/KIVOInputDevice.h"
#include "kivo-sim/input/KIVOKeyboardSensor.h"
#include "kivo-sim/input/KIVOLocationSensor.h"
#include "kivo-sim/input/KIVOMotionSensor.h"
#include "kivo-sim/input/KIVOPointerSensor.h"
#include "kivo-sim/input/KIVOSensor.h"
#include "kivo-sim/input/KIVOTouchSensor.h"
#include "kivo-sim/input/KIVOWheelSensor.h"

namespace {

const uint32_t kQueueChunkSize = 1024;

} // namespace

KIVOInputMgr::KIVOInputMgr() {
	SimpleRTTI<KIVOLuaObject>(this);
	mQueue.SetChunkSize(kQueueChunkSize);
}

KIVOInputMgr::~KIVOInputMgr() {
	mDevices.Clear();
}

KIVOLuaClass* KIVOInputMgr::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOInputMgr>::Get();
}

void KIVOInputMgr::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOInputMgr>::Get()->FinishRegistration();
}

void KIVOInputMgr::SetConfigName(const char* name) {
	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	// The name goes straight into the class table and is not kept in a member, so without a
	// runtime the call has no effect.
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	if (!FetchClassTable(state)) return;
	state.SetField(-1, "configuration", name ? name : "");
}

void KIVOInputMgr::ReserveDevices(uint8_t count) {
	mDevices.Init(count);
}

// Needs ReserveDevices first, since an id outside the table is ignored. Defining an id again puts
// a new device in the slot, with an empty sensor table that must be reserved and filled anew.
void KIVOInputMgr::DefineDevice(uint8_t deviceID, const char* name) {
	if (deviceID >= mDevices.Size()) return;
	KIVOInputDevice* device = MakeHeld<KIVOInputDevice>([this, deviceID](KIVOInputDevice* made) {
		mDevices.Elem(deviceID).Set(*this, made);
	});
	device->SetName(name);

	KIVOLuaRuntime* runtime = KIVOLuaRuntime::Find();
	if (!runtime) return;
	KIVOScopedLuaState state = runtime->ScopedState();
	// Devices become fields of the manager's class table, whereas a device sets its sensors on its
	// own object.
	if (!FetchClassTable(state)) return;
	state.SetField(-1, device->GetName().c_str(), static_cast<KIVOLuaObject*>(device));
}

void KIVOInputMgr::ReserveSensors(uint8_t deviceID, uint8_t count) {
	// A device that is not yet defined makes this a silent no-op, so the order of set-up calls
	// matters.
	if (KIVOInputDevice* device = GetDevice(deviceID)) device->ReserveSensors(count);
}

void KIVOInputMgr::DefineSensor(uint8_t deviceID, uint8_t sensorID, const char* name, uint32_t type) {
	if (KIVOInputDevice* device = GetDevice(deviceID)) device->DefineSensor(sensorID, name, type);
}

KIVOInputDevice* KIVOInputMgr::GetDevice(uint8_t deviceID) {
	return deviceID < mDevices.Size() ? mDevices.Elem(deviceID).Get() : nullptr;
}

KIVOSensor* KIVOInputMgr::GetSensor(uint8_t deviceID, uint8_t sensorID) {
	KIVOInputDevice* device = GetDevice(deviceID);
	return device ? device->GetSensor(sensorID) : nullptr;
}

bool KIVOInputMgr::AcceptsEvent(uint8_t deviceID, uint8_t sensorID, uint32_t type) {
	KIVOInputDevice* device = GetDevice(deviceID);
	// Update does not repeat the activity test, so a record already queued is delivered whatever
	// the flag says by then.
	if (!device || !device->IsActive()) return false;
	KIVOSensor* sensor = device->GetSensor(sensorID);
	return sensor && sensor->GetType() == type;
}

// The order and widths must match the three reads in Update and HEADER_SIZE. The type fits one
// byte because the ids stay below TOTAL, which is 9. The payload must follow at once, or the
// reader loses its place.
void KIVOInputMgr::WriteEventHeader(uint8_t deviceID, uint8_t sensorID, uint32_t type) {
	mQueue.Write<uint8_t>(deviceID);
	mQueue.Write<uint8_t>(sensorID);
	mQueue.Write<uint8_t>(static_cast<uint8_t>(type));
}

void KIVOInputMgr::QueueCompassEvent(uint8_t deviceID, uint8_t sensorID, float heading) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::COMPASS)) return;
	WriteEventHeader(deviceID, sensorID, KIVOSensor::COMPASS);
	KIVOCompassSensor::WriteEvent(mQueue, heading);
}

void KIVOInputMgr::QueueLevelEvent(uint8_t deviceID, uint8_t sensorID, float x, float y, float z) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::MOTION)) return;
	WriteEventHeader(deviceID, sensorID, KIVOSensor::MOTION);
	KIVOMotionSensor::WriteEvent(mQueue, x, y, z);
}

void KIVOInputMgr::QueueLocationEvent(uint8_t deviceID, uint8_t sensorID, double longitude, double latitude,
	double altitude, float hAccuracy, float vAccuracy, float speed) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::LOCATION)) return;
	WriteEventHeader(deviceID, sensorID, KIVOSensor::LOCATION);
	KIVOLocationSensor::WriteEvent(mQueue, longitude, latitude, altitude, hAccuracy, vAccuracy, speed);
}

void KIVOInputMgr::QueueTouchEvent(uint8_t deviceID, uint8_t sensorID, uint64_t hostTouchID, bool down, float x,
	float y) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::TOUCH)) return;
	// Mapped before the erase below, so an up record carries the id its down had. An up with no
	// known down gets a fresh id that is forgotten again at once.
	const uint32_t touchID = MapTouchID(deviceID, sensorID, hostTouchID);
	// the touch ends here: its host id may come back as a new touch
	if (!down) mTouchIDs.erase(TouchKey(deviceID, sensorID, hostTouchID));
	WriteEventHeader(deviceID, sensorID, KIVOSensor::TOUCH);
	// The time is taken as the event is queued, not when Update delivers it.
	KIVOTouchSensor::WriteEvent(mQueue, touchID, down, x, y, KIVOTouchSensor::ClockSeconds());
}

void KIVOInputMgr::QueueTouchCancel(uint8_t deviceID, uint8_t sensorID) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::TOUCH)) return;
	// A cancel ends the sensor's touches together, so their host ids map to new ids afterwards;
	// touches on other sensors keep theirs.
	ForgetTouchIDs(deviceID, sensorID);
	WriteEventHeader(deviceID, sensorID, KIVOSensor::TOUCH);
	KIVOTouchSensor::WriteEventCancel(mQueue);
}

void KIVOInputMgr::QueueButtonEvent(uint8_t deviceID, uint8_t sensorID, bool down) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::BUTTON)) return;
	WriteEventHeader(deviceID, sensorID, KIVOSensor::BUTTON);
	KIVOButtonSensor::WriteEvent(mQueue, down);
}

void KIVOInputMgr::QueueKeyboardEvent(uint8_t deviceID, uint8_t sensorID, uint32_t keyCode, bool down) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::KEYBOARD)) return;
	WriteEventHeader(deviceID, sensorID, KIVOSensor::KEYBOARD);
	KIVOKeyboardSensor::WriteEvent(mQueue, keyCode, down);
}

void KIVOInputMgr::QueuePointerEvent(uint8_t deviceID, uint8_t sensorID, int32_t x, int32_t y) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::POINTER)) return;
	WriteEventHeader(deviceID, sensorID, KIVOSensor::POINTER);
	KIVOPointerSensor::WriteEvent(mQueue, x, y);
}

void KIVOInputMgr::QueueWheelEvent(uint8_t deviceID, uint8_t sensorID, float delta) {
	if (!AcceptsEvent(deviceID, sensorID, KIVOSensor::WHEEL)) return;
	WriteEventHeader(deviceID, sensorID, KIVOSensor::WHEEL);
	KIVOWheelSensor::WriteEvent(mQueue, delta);
}

// Ids come from a counter rather than the lowest free number, so an id is
// not handed out again until the counter wraps; 0 is never used, as the
// sensor marks released touches with it.
uint32_t KIVOInputMgr::MapTouchID(uint8_t deviceID, uint8_t sensorID, uint64_t hostTouchID) {
	const TouchKey key(deviceID, sensorID, hostTouchID);
	auto found = mTouchIDs.find(key);
	// A touch still in the map keeps its id, which ties its moves and its up to the first down.
	if (found != mTouchIDs.end()) return found->second;
	for (;;) {
		// With the counter at 1, touches A and B get 1 and 2; if A is lifted and its host id
		// returns, it gets 3.
		const uint32_t touchID = mNextTouchID++;
		if (touchID == 0) continue;
		bool inUse = false;
		// Matters after the counter wraps: from 4294967295 it goes to 0, which is skipped, then to
		// 1, which is passed over if a touch still holds it.
		for (const auto& entry : mTouchIDs) {
			if (entry.second == touchID) {
				inUse = true;
				break;
			}
		}
		if (inUse) continue;
		mTouchIDs.emplace(key, touchID);
		return touchID;
	}
}

void KIVOInputMgr::ForgetTouchIDs(uint8_t deviceID, uint8_t sensorID) {
	for (auto entry = mTouchIDs.begin(); entry != mTouchIDs.end();) {
		if (std::get<0>(entry->first) == deviceID && std::get<1>(entry->first) == sensorID) {
			// Erasing invalidates the iterator, so the loop goes on from the one erase returns.
			entry = mTouchIDs.erase(entry);
		} else {
			++entry;
		}
	}
}

void KIVOInputMgr::Update() {
	// Saved before the rewind below, as the cursor is the sole record of where the queued data
	// stops.
	const uint32_t end = mQueue.GetCursor();

	// Clearing comes before the records are read, and also on a step with an empty queue, so that
	// one step's changes do not show up in the next.
	for (uint32_t i = 0; i < mDevices.Size(); ++i) {
		if (KIVOInputDevice* device = mDevices.Elem(i).Get()) device->ClearSensorStates();
	}

	mQueue.SetCursor(0);
	// A compass record (3 + 4 bytes) and a key record (3 + 5) give an end of 15: headers are read
	// at 0 and 7, and at 15 the loop stops because 18 exceeds the end.
	while (mQueue.GetCursor() + KIVOSensor::HEADER_SIZE <= end) {
		const uint8_t deviceID = mQueue.Read<uint8_t>(0);
		const uint8_t sensorID = mQueue.Read<uint8_t>(0);
		const uint8_t type = mQueue.Read<uint8_t>(0);
		// A record whose sensor went away or changed kind since it was queued
		// is passed over by its own payload length, so the next one is read
		// from its header.
		KIVOSensor* sensor = GetSensor(deviceID, sensorID);
		// The type is compared again because the slot may have been redefined since queuing, and
		// another class would consume a different number of bytes.
		if (sensor && sensor->GetType() == type) {
			sensor->ReadEvent(mQueue);
		} else if (!KIVOSensor::SkipEvent(mQueue, type)) {
			// Without a payload length the next header cannot be found, so the rest of the queue
			// is dropped.
			break;
		}
	}
	// The next step's records overwrite these from the start, and GetQueuedBytes reads 0 again.
	mQueue.SetCursor(0);
}
