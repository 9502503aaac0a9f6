#ifndef INPUT_FIXTURES_H
#define INPUT_FIXTURES_H

#include "kivo-core/KIVOTestContext.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-sim/input/KIVOCompassSensor.h"
#include "kivo-sim/input/KIVOInputDevice.h"
#include "kivo-sim/input/KIVOInputMgr.h"
#include "kivo-sim/input/KIVOLocationSensor.h"
#include "kivo-sim/input/KIVOMotionSensor.h"
#include "kivo-sim/input/KIVOTouchSensor.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/system/QXSystemClock.h"

#include <gtest/gtest.h>

#include <string>

// A context with the input classes registered and the phone host's input
// set-up: device 0 "device" with compass 0, level 1, location 2, touch 3.
// The clock is pinned so that touch times are exact.
class InputTest : public ::testing::Test {
protected:
	enum : uint8_t { COMPASS_ID = 0, LEVEL_ID = 1, LOCATION_ID = 2, TOUCH_ID = 3 };

	InputTest() {
		QXSystemClock::SetTestTime(1000.0);
		KIVOCompassSensor::RegisterLuaType();
		KIVOInputDevice::RegisterLuaType();
		KIVOInputMgr::RegisterLuaType();
		KIVOLocationSensor::RegisterLuaType();
		KIVOMotionSensor::RegisterLuaType();
		KIVOTouchSensor::RegisterLuaType();

		mInput = KIVOInputMgr::Affirm();
		mInput->SetConfigName("iPhone");
		mInput->ReserveDevices(1);
		mInput->DefineDevice(0, "device");
		mInput->ReserveSensors(0, 4);
		mInput->DefineSensor(0, COMPASS_ID, "compass", KIVOSensor::COMPASS);
		mInput->DefineSensor(0, LEVEL_ID, "level", KIVOSensor::MOTION);
		mInput->DefineSensor(0, LOCATION_ID, "location", KIVOSensor::LOCATION);
		mInput->DefineSensor(0, TOUCH_ID, "touch", KIVOSensor::TOUCH);
		mContext.Run("device = KIVOInputMgr.device touch = device.touch");
	}

	~InputTest() override { QXSystemClock::ClearTestTime(); }

	void SetTime(double seconds) { QXSystemClock::SetTestTime(seconds); }

	void Touch(uint64_t hostID, bool down, float x, float y) {
		mInput->QueueTouchEvent(0, TOUCH_ID, hostID, down, x, y);
	}

	// One simulation step's input dispatch, with what the callbacks printed.
	std::string Step() {
		return CapturedOutput([&] { mInput->Update(); });
	}

	std::string Run(const std::string& script) { return mContext.RunCaptured(script); }

	KIVOTestContext mContext;
	KIVOInputMgr* mInput = nullptr;
};

#endif
