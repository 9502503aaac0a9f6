/*
 * Sends level, compass and location readings through the manager's queue and compares what the
 * callbacks receive with what the getters return afterwards. One script prints the three getters,
 * so the same query serves before any reading and after several. The tests also cover number
 * precision, callbacks that are removed or fail, and calls on the wrong object.
 */
#include "InputFixtures.h"

// The level, compass and location sensors keep the last reading and hand
// every reading to their callback.

const char* const kPrintReadings = R"(
	print(device.level:getLevel())
	print(device.compass:getHeading())
	print(device.location:getLocation())
)";

TEST_F(InputTest, ReadingsAreZeroBeforeTheFirstRecord) {
	EXPECT_EQ(Run(kPrintReadings),
		"0\t0\t0\n0\n0\t0\t0\t0\t0\t0\n");
}

TEST_F(InputTest, EveryReadingCallsBackAndTheLastOneStays) {
	Run(R"(
		device.level:setCallback(function(...) print("level", ...) end)
		device.compass:setCallback(function(...) print("compass", ...) end)
		device.location:setCallback(function(...) print("location", ...) end)
	)");
	mInput->QueueLevelEvent(0, LEVEL_ID, 1, 2, 3);
	mInput->QueueLevelEvent(0, LEVEL_ID, -0.5f, 0.25f, 9);
	mInput->QueueCompassEvent(0, COMPASS_ID, 270.5f);
	mInput->QueueLocationEvent(0, LOCATION_ID, 10, 20, 30, 4, 5, 6);
	// The location is queued as longitude, latitude, altitude, then the accuracies and speed, but
	// scripts get the horizontal accuracy before the altitude: 30 and 4 change places.
	EXPECT_EQ(Step(),
		"level\t1\t2\t3\nlevel\t-0.5\t0.25\t9\ncompass\t270.5\nlocation\t10\t20\t4\t30\t5\t6\n");
	// An empty step in between shows that readings are not per-step state and survive the
	// clearing.
	Step();
	EXPECT_EQ(Run(kPrintReadings),
		"-0.5\t0.25\t9\n270.5\n10\t20\t4\t30\t5\t6\n");
}

TEST_F(InputTest, LocationKeepsDoublePrecisionForPositionsOnly) {
	mInput->QueueLocationEvent(0, LOCATION_ID, 13.123456789012, -47.987654321098, 1234.5678901, 0.1f, 0.2f, 0.3f);
	Step();
	// The positions travel as doubles and compare equal. The others travel as floats, and 0.1f
	// widened to a double is no longer 0.1, so the speed is checked within 1e-7.
	EXPECT_EQ(Run(R"(
		local lon, lat, hacc, alt, vacc, speed = device.location:getLocation()
		print(lon == 13.123456789012, lat == -47.987654321098, alt == 1234.5678901)
		print(hacc == 0.1, speed == 0.3, math.abs(speed - 0.3) < 1e-7)
	)"),
		"true\ttrue\ttrue\nfalse\tfalse\ttrue\n");
}

TEST_F(InputTest, NilCallbackStopsCallsButReadingsGoOn) {
	Run(R"(
		device.compass:setCallback(function(h) print("compass", h) end)
		device.compass:setCallback(nil)
		device.level:setCallback(function() error("boom") end)
	)");
	mInput->QueueCompassEvent(0, COMPASS_ID, 12);
	mInput->QueueLevelEvent(0, LEVEL_ID, 1, 1, 1);
	mInput->QueueLevelEvent(0, LEVEL_ID, 2, 2, 2);
	// This heading is queued behind two failing level callbacks; reading 13 back shows that the
	// errors did not cut the queue short.
	mInput->QueueCompassEvent(0, COMPASS_ID, 13);
	const std::string output = Step();
	EXPECT_EQ(output.find("compass"), std::string::npos);
	EXPECT_EQ(Run("print(device.compass:getHeading(), device.level:getLevel())"), "13\t2\t2\t2\n");
}

TEST_F(InputTest, ReadingMethodsRefuseOtherSelves) {
	const std::string output = Run(R"(
		print(select('#', device.level.getLevel(device.compass)))
		print(select('#', device.compass.getHeading(7)))
		print(select('#', device.location.getLocation()))
		print(select('#', device.level.setCallback(device)))
	)");
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'KIVOCompassSensor'"), std::string::npos);
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'KIVOInputDevice'"), std::string::npos);
	EXPECT_NE(output.find("Param type mismatch at position 1"), std::string::npos);
	// The level still reads zero, so the refused calls changed nothing on it.
	EXPECT_EQ(Run("print(device.level:getLevel())"), "0\t0\t0\n");
}
