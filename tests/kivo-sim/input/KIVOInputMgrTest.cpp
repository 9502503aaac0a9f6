/*
 * Checks how the input manager queues host events as packed records, hands them to sensors in a
 * later step, and owns its devices and sensors. Queue calls check the target's index and kind and
 * add bytes only when both fit, which the tests measure through the queued byte count. An update
 * then empties the queue in order and calls the sensors' Lua callbacks, whose prints show what
 * arrived. Further tests replace devices and sensors between queueing and updating, or drop script
 * references and collect garbage, to pin down who keeps an object alive.
 */
#include "InputFixtures.h"

#include "kivo-sim/input/KIVOButtonSensor.h"
#include "kivo-sim/input/KIVOKeyboardSensor.h"
#include "kivo-sim/input/KIVOPointerSensor.h"
#include "kivo-sim/input/KIVOWheelSensor.h"

#include "qx-util/streams/QXMemStream.h"

#include <cstring>

TEST_F(InputTest, RecordsAreHeaderAndPackedPayload) {
	struct Case {
		const char* what;
		// The lambdas capture nothing, so they convert to plain function pointers; the ids they
		// use are enum constants and need no capture.
		void (*queue)(KIVOInputMgr&);
		uint32_t bytes;
	};
	// Each size is a three-byte header plus the payload: the compass adds one float (3 + 4 = 7),
	// the level three floats (3 + 12 = 15), the location three doubles and three floats (3 + 36 =
	// 39).
	const Case cases[] = {
		{"compass", [](KIVOInputMgr& m) { m.QueueCompassEvent(0, COMPASS_ID, 90.0f); }, 7},
		{"level", [](KIVOInputMgr& m) { m.QueueLevelEvent(0, LEVEL_ID, 1, 2, 3); }, 15},
		{"location", [](KIVOInputMgr& m) { m.QueueLocationEvent(0, LOCATION_ID, 1, 2, 3, 4, 5, 6); }, 39},
		{"touch", [](KIVOInputMgr& m) { m.QueueTouchEvent(0, TOUCH_ID, 9, true, 1, 2); }, 23},
		{"touch up", [](KIVOInputMgr& m) { m.QueueTouchEvent(0, TOUCH_ID, 9, false, 1, 2); }, 23},
		{"cancel", [](KIVOInputMgr& m) { m.QueueTouchCancel(0, TOUCH_ID); }, 7},
	};
	for (const Case& c : cases) {
		// No update runs between the cases, so the queue keeps growing and a record's size is the
		// difference, not the total.
		const uint32_t before = mInput->GetQueuedBytes();
		c.queue(*mInput);
		EXPECT_EQ(mInput->GetQueuedBytes() - before, c.bytes) << c.what;
	}
}

TEST_F(InputTest, KeyboardAndMouseRecordsReachTheirSensorsInQueueOrder) {
	KIVOButtonSensor::RegisterLuaType();
	KIVOKeyboardSensor::RegisterLuaType();
	KIVOPointerSensor::RegisterLuaType();
	KIVOWheelSensor::RegisterLuaType();
	// The new ids carry on from the touch id 3, giving 4 to 7, which is why eight indexes are
	// reserved below.
	enum : uint8_t { KEYBOARD = 4, POINTER, BUTTON, WHEEL };
	mInput->ReserveSensors(0, 8);
	mInput->DefineSensor(0, KEYBOARD, "keyboard", KIVOSensor::KEYBOARD);
	mInput->DefineSensor(0, POINTER, "pointer", KIVOSensor::POINTER);
	mInput->DefineSensor(0, BUTTON, "button", KIVOSensor::BUTTON);
	mInput->DefineSensor(0, WHEEL, "wheel", KIVOSensor::WHEEL);
	Run(R"(
		local d = KIVOInputMgr.device
		d.keyboard:setCallback(function(key, down) print("key", key, down, d.keyboard:keyIsDown(key)) end)
		d.pointer:setCallback(function(x, y) print("pointer", x, y) end)
		d.button:setCallback(function(down) print("button", down) end)
		d.wheel:setCallback(function(delta) print("wheel", delta, d.wheel:getValue()) end)
	)");
	struct Case {
		const char* what;
		void (*queue)(KIVOInputMgr&);
		uint32_t bytes;
	};
	// The sizes are again the three header bytes plus the payload: a key has a 32-bit code and a
	// state byte (3 + 4 + 1 = 8), the pointer two 32-bit integers (3 + 8 = 11). Key 336 does not
	// fit one byte and 40000 does not fit a signed 16-bit value, so narrower fields would show in
	// the output.
	const Case cases[] = {
		{"key", [](KIVOInputMgr& m) { m.QueueKeyboardEvent(0, KEYBOARD, 336, true); }, 8},
		{"pointer", [](KIVOInputMgr& m) { m.QueuePointerEvent(0, POINTER, -3, 40000); }, 11},
		{"button", [](KIVOInputMgr& m) { m.QueueButtonEvent(0, BUTTON, true); }, 4},
		{"wheel", [](KIVOInputMgr& m) { m.QueueWheelEvent(0, WHEEL, -1.5f); }, 7},
		{"key up", [](KIVOInputMgr& m) { m.QueueKeyboardEvent(0, KEYBOARD, 336, false); }, 8},
		// another sensor's kind: nothing queued
		{"key to the button", [](KIVOInputMgr& m) { m.QueueKeyboardEvent(0, BUTTON, 1, true); }, 0},
		{"wheel to the pointer", [](KIVOInputMgr& m) { m.QueueWheelEvent(0, POINTER, 1); }, 0},
		{"pointer to the touch", [](KIVOInputMgr& m) { m.QueuePointerEvent(0, TOUCH_ID, 1, 1); }, 0},
		{"button to no sensor", [](KIVOInputMgr& m) { m.QueueButtonEvent(0, 9, true); }, 0},
	};
	for (const Case& c : cases) {
		const uint32_t before = mInput->GetQueuedBytes();
		c.queue(*mInput);
		EXPECT_EQ(mInput->GetQueuedBytes() - before, c.bytes) << c.what;
	}
	// The key release comes after the wheel because records are not grouped by sensor. The refused
	// events left no bytes behind, so they neither print nor disturb the accepted ones.
	EXPECT_EQ(Step(), "key\t336\ttrue\ttrue\npointer\t-3\t40000\nbutton\ttrue\nwheel\t-1.5\t-1.5\n"
					  "key\t336\tfalse\tfalse\n");
}

TEST(InputRecord, LocationPayloadIsPackedInRecordOrder) {
	QXMemStream queue;
	KIVOLocationSensor::WriteEvent(queue, 1.5, -2.25, 3.0, 4.0f, 5.0f, 6.0f);
	// Fields are written one by one, without padding: 3 * 8 + 3 * 4 = 36 bytes. A plain struct of
	// the same fields would usually be rounded up to 40.
	ASSERT_EQ(queue.GetLength(), 36u);
	uint8_t bytes[36];
	queue.SetCursor(0);
	ASSERT_EQ(queue.ReadBytes(bytes, 36), 36u);
	double latitude;
	float speed;
	// Latitude is the second double, at offset 8; speed is the last float, at 3 * 8 + 2 * 4 = 32.
	// Copying the bytes avoids reading them through a misaligned pointer.
	memcpy(&latitude, bytes + 8, sizeof(latitude));
	memcpy(&speed, bytes + 32, sizeof(speed));
	EXPECT_EQ(latitude, -2.25);
	EXPECT_EQ(speed, 6.0f);
}

TEST_F(InputTest, DeliversRecordsInQueueOrderAcrossDevicesAndSensors) {
	// Reserving devices drops the fixture's device along with its sensors, so device 0 has to be
	// defined afresh before it can receive anything.
	mInput->ReserveDevices(2);
	mInput->DefineDevice(0, "device");
	mInput->ReserveSensors(0, 4);
	mInput->DefineSensor(0, COMPASS_ID, "compass", KIVOSensor::COMPASS);
	mInput->DefineSensor(0, TOUCH_ID, "touch", KIVOSensor::TOUCH);
	mInput->DefineDevice(1, "pad");
	mInput->ReserveSensors(1, 1);
	mInput->DefineSensor(1, 0, "tilt", KIVOSensor::MOTION);
	Run(R"(
		KIVOInputMgr.device.touch:setCallback(function(kind, slot) print("touch", kind, slot) end)
		KIVOInputMgr.device.compass:setCallback(function(h) print("compass", h) end)
		KIVOInputMgr.pad.tilt:setCallback(function(x, y, z) print("tilt", x, y, z) end)
	)");
	Touch(7, true, 1, 1);
	mInput->QueueLevelEvent(1, 0, 1, 2, 3);
	Touch(8, true, 200, 200);
	mInput->QueueCompassEvent(0, COMPASS_ID, 45);
	// The two touches surround the other device's reading and keep that place in the output. The
	// second step prints nothing because the first one used up the queue.
	EXPECT_EQ(Step(), "touch\t0\t0\ntilt\t1\t2\t3\ntouch\t0\t1\ncompass\t45\n");
	EXPECT_EQ(Step(), "");
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);
}

TEST_F(InputTest, RefusesEventsForUnresolvedTargetsOrAnotherType) {
	// In turn: a touch for the compass, a heading for the touch sensor, a device past the one
	// reserved, a sensor index just past the four reserved, both indexes at their largest, and a
	// cancel for the level. None may leave even a header in the queue.
	mInput->QueueTouchEvent(0, COMPASS_ID, 1, true, 0, 0);
	mInput->QueueCompassEvent(0, TOUCH_ID, 1);
	mInput->QueueCompassEvent(1, COMPASS_ID, 1);
	mInput->QueueCompassEvent(0, 4, 1);
	mInput->QueueCompassEvent(255, 255, 1);
	mInput->QueueTouchCancel(0, LEVEL_ID);
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);

	// Definitions outside the reserved ranges do nothing. An unknown kind is refused before the
	// slot is touched, so the compass already there stays and no name appears on the device.
	mInput->DefineDevice(1, "ignored");
	mInput->DefineSensor(0, 4, "ignored", KIVOSensor::COMPASS);
	mInput->DefineSensor(0, COMPASS_ID, "bogus", 9);
	EXPECT_EQ(mInput->GetDevice(1), nullptr);
	EXPECT_EQ(mInput->GetSensor(0, COMPASS_ID)->GetType(), KIVOSensor::COMPASS);
	EXPECT_EQ(Run("print(KIVOInputMgr.ignored, KIVOInputMgr.device.bogus)"), "nil\tnil\n");

	mInput->QueueTouchEvent(0, TOUCH_ID, 1, true, 0, 0);
	EXPECT_EQ(mInput->GetQueuedBytes(), 23u);
}

// Records queued before their sensor was replaced by one of another kind,
// or before their device went away, must not be read as the new sensor's
// payload nor knock the records behind them out of step.
TEST_F(InputTest, SkipsStaleRecordsByTheirOwnPayloadLength) {
	Run(R"(
		KIVOInputMgr.device.compass:setCallback(function(h) print("compass", h) end)
	)");
	// These touch, cancel and location records go stale below; the compass record behind them is
	// the probe. A compass reads 4 bytes, so handing it the 20-byte touch payload would leave 16
	// bytes to be mistaken for the next record.
	Touch(1, true, 10, 20);
	mInput->QueueTouchCancel(0, TOUCH_ID);
	mInput->QueueLocationEvent(0, LOCATION_ID, 1, 2, 3, 4, 5, 6);
	mInput->QueueCompassEvent(0, COMPASS_ID, 33);
	mInput->DefineSensor(0, TOUCH_ID, "touch", KIVOSensor::COMPASS);
	mInput->DefineSensor(0, LOCATION_ID, "location", KIVOSensor::COMPASS);
	Run(R"(
		KIVOInputMgr.device.touch:setCallback(function(h) print("wrong", h) end)
		KIVOInputMgr.device.location:setCallback(function(h) print("wrong", h) end)
	)");
	EXPECT_EQ(Step(), "compass\t33\n");

	mInput->QueueCompassEvent(0, COMPASS_ID, 1);
	// The pending heading of 1 loses its target here. The step must still consume it, or it would
	// reach the new compass defined below ahead of the heading of 2.
	mInput->ReserveDevices(1);
	EXPECT_EQ(Step(), "");
	mInput->DefineDevice(0, "device");
	mInput->ReserveSensors(0, 1);
	mInput->DefineSensor(0, COMPASS_ID, "compass", KIVOSensor::COMPASS);
	Run("KIVOInputMgr.device.compass:setCallback(function(h) print('compass', h) end)");
	mInput->QueueCompassEvent(0, COMPASS_ID, 2);
	EXPECT_EQ(Step(), "compass\t2\n");
}

// The tables pin what they hold; a table reserved again must let go of it.
TEST_F(InputTest, ReservingAgainReleasesWhatTheOldTablesHeld) {
	// The weak table observes the objects without keeping them alive. With the script's own fields
	// and globals cleared, the manager's tables are what still holds the device and the touch
	// sensor.
	Run(R"(
		weak = setmetatable({}, {__mode = "v"})
		weak.device = KIVOInputMgr.device
		weak.touch = KIVOInputMgr.device.touch
		KIVOInputMgr.device.touch = nil
		KIVOInputMgr.device = nil
		device, touch = nil, nil
	)");
	mInput->ReserveSensors(0, 4);
	// Lua may need a second cycle to free a userdata with a finalizer, as the first one only runs
	// the finalizer.
	CollectGarbage();
	CollectGarbage();
	// Reserving sensors frees the sensor but not its device, which goes only when the device table
	// itself is reserved again.
	EXPECT_EQ(Run("print(weak.touch, weak.device ~= nil)"), "nil\ttrue\n");
	mInput->ReserveDevices(1);
	CollectGarbage();
	CollectGarbage();
	EXPECT_EQ(Run("print(weak.device)"), "nil\n");
}

TEST_F(InputTest, RedefiningADeviceKeepsTheOldObjectUnderTheOldName) {
	// The new device takes over index 0 but gets only its own name; the script still reaches the
	// old one, touch sensor included, under the name it had.
	mInput->DefineDevice(0, "pad");
	EXPECT_EQ(Run(R"(
		print(KIVOInputMgr.configuration, KIVOInputMgr.pad ~= nil, KIVOInputMgr.pad ~= KIVOInputMgr.device)
		print(KIVOInputMgr.device.touch ~= nil, KIVOInputMgr.pad.touch)
	)"),
		"iPhone\ttrue\ttrue\ntrue\tnil\n");
	// Index 0 now leads to the new device, which has no sensors yet, so the heading is refused
	// although the old compass still exists.
	mInput->QueueCompassEvent(0, COMPASS_ID, 1);
	EXPECT_EQ(mInput->GetQueuedBytes(), 0u);
}

// A script that unpins a sensor from its device and drops every reference
// to it must not leave the device pointing at a freed sensor.
TEST_F(InputTest, ScriptUnpinningASensorLeavesTheDeviceSound) {
	Run(R"(
		local d = KIVOInputMgr.device
		d.touch:setCallback(function(kind) print("touch", kind) end)
		d:unpin(d.touch)
		d:unpin(d.touch)
		getmetatable(d.touch).__gc(d.touch)
		d.touch = nil
		device, touch = nil, nil
	)");
	CollectGarbage();
	CollectGarbage();
	// Despite two unpins, a finalizer called by hand and no script reference left, the event is
	// accepted and the callback set earlier still runs, so the device's own hold does not depend
	// on the script's pin.
	Touch(1, true, 0, 0);
	EXPECT_EQ(Step(), "touch\t0\n");
}

TEST_F(InputTest, ScriptsCannotMakeDevicesOrSensors) {
	const char* const classes[] = {"KIVOInputDevice", "KIVOTouchSensor", "KIVOCompassSensor", "KIVOMotionSensor",
		"KIVOLocationSensor"};
	for (const char* name : classes) {
		// Counting results with select tells a call that returns nothing from one that returns
		// nil; the count is the last thing printed, after the logged message.
		const std::string output = Run(std::string("print(select('#', ") + name + ".new()))");
		EXPECT_NE(output.find("Method 'new' is unsupported."), std::string::npos) << name;
		EXPECT_EQ(output.substr(output.size() - 2), "0\n") << name;
	}
}

TEST_F(InputTest, ExtendedNameIsEmptyAndChecksItsArgument) {
	EXPECT_EQ(Run("print(KIVOInputDevice.getExtendedName(KIVOInputMgr.device) == '')"), "true\n");
	const std::string output = Run("print(select('#', KIVOInputDevice.getExtendedName(KIVOInputMgr.device.touch)))");
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'KIVOTouchSensor'"), std::string::npos);
	EXPECT_NE(output.find("\n0\n"), std::string::npos);
	// A plain number fails the parameter type check, while the touch sensor above is an object of
	// another class and fails the cast instead.
	EXPECT_NE(Run("KIVOInputDevice.getExtendedName(5)").find("Param type mismatch at position 1"), std::string::npos);
}

TEST_F(InputTest, EveryStepClearsEverySensorsFrameState) {
	Touch(1, true, 0, 0);
	Step();
	EXPECT_EQ(Run("print(touch:down(0), touch:isDown(0))"), "true\ttrue\n");
	// This step has no records, yet it ends the down flag; clearing does not depend on the sensor
	// receiving an event.
	Step();
	EXPECT_EQ(Run("print(touch:down(0), touch:isDown(0))"), "false\ttrue\n");
}

// Hosts give touch ids of any width, 0 included; truncating them to 32 bits
// would merge two touches, and 0 marks a released slot in the sensor.
TEST_F(InputTest, HostTouchIdsOfAnyWidthStayDistinctTouches) {
	Run("touch:setCallback(function(kind, slot, x, y, taps) print(kind, slot) end)");
	// Its low 32 bits equal 1, the id of the touch queued before it, so a truncated id would turn
	// the new touch into a move of slot 0.
	const uint64_t wide = (uint64_t(1) << 32) + 1;
	Touch(1, true, 0, 0);
	Touch(wide, true, 500, 500);
	Touch(wide, true, 510, 510);
	Touch(0, true, 900, 900);
	Touch(0, false, 900, 900);
	// Id 0 begins again in the step of its release. It gets slot 3, not 2, because a released slot
	// is not handed out again until a later step.
	Touch(0, true, 900, 0);
	Touch(1, false, 0, 0);
	EXPECT_EQ(Step(), "0\t0\n0\t1\n1\t1\n0\t2\n2\t2\n0\t3\n2\t0\n");
}

// A finalizer called by hand leaves the sensor's userdata in the script;
// once the device lets go of the sensor, the script's reference alone keeps
// it, and using it reaches no freed memory.
TEST_F(InputTest, ASensorReleasedByItsDeviceLivesOnWhileTheScriptHoldsIt) {
	Run("getmetatable(touch).__gc(touch)");
	// From here the device's table no longer holds the sensor; the global and the device's Lua
	// field still do, so the collection must leave it usable.
	mInput->ReserveSensors(0, 4);
	CollectGarbage();
	EXPECT_EQ(Run("print(touch:hasTouches(), KIVOInputMgr.device.touch == touch)"), "false\ttrue\n");
}
