/*
 * Checks the sensors that hold a plain value: pointer position, joystick vector and wheel total.
 * The fixture sets them up at indexes 0, 1 and 2 with callbacks that print their arguments.
 * Feeding values and starting a new step are separate helpers, so a test decides when per-step
 * state is cleared and can tell values that last from the wheel's delta, which does not.
 */
#include "InputFixtures.h"

#include "kivo-sim/input/KIVOJoystickSensor.h"
#include "kivo-sim/input/KIVOPointerSensor.h"
#include "kivo-sim/input/KIVOWheelSensor.h"

// The tests drive the sensors the way the dispatch does, payloads written by hand.
class ValueSensorsTest : public InputTest {
protected:
	ValueSensorsTest() {
		KIVOJoystickSensor::RegisterLuaType();
		KIVOPointerSensor::RegisterLuaType();
		KIVOWheelSensor::RegisterLuaType();
		mInput->ReserveSensors(0, 3);
		mInput->DefineSensor(0, 0, "pointer", KIVOSensor::POINTER);
		mInput->DefineSensor(0, 1, "wheel", KIVOSensor::WHEEL);
		mInput->DefineSensor(0, 2, "stick", KIVOSensor::JOYSTICK);
		Run(R"(
			pointer, wheel, stick = device.pointer, device.wheel, device.stick
			pointer:setCallback(function(...) print("pointer", ...) end)
			wheel:setCallback(function(...) print("wheel", ...) end)
			stick:setCallback(function(...) print("stick", ...) end)
		)");
	}

	// The template argument fixes the width of each written value and must match the sensor:
	// 32-bit integers for the pointer, floats for the others. Values are not grouped here; the
	// sensor takes as many as one event needs, so two numbers make one pointer event but two wheel
	// events.
	template <typename T>
	std::string Feed(uint8_t sensorID, std::initializer_list<T> values) {
		KIVOSensor& sensor = *mInput->GetSensor(0, sensorID);
		QXMemStream queue;
		for (T value : values) queue.Write<T>(value);
		const uint32_t end = queue.GetCursor();
		queue.SetCursor(0);
		return CapturedOutput([&] {
			while (queue.GetCursor() < end) sensor.ReadEvent(queue);
		});
	}

	// Clears the per-step state of the device's sensors without going through the manager's queue.
	void NextStep() { mInput->GetDevice(0)->ClearSensorStates(); }
};

TEST_F(ValueSensorsTest, NewSensorsAnswerZero) {
	EXPECT_EQ(Run("print(pointer:getLoc()) print(stick:getVector()) print(wheel:getValue(), wheel:getDelta())"),
		"0\t0\n0\t0\n0\t0\n");
}

TEST_F(ValueSensorsTest, PointerAndJoystickKeepTheLastEventAcrossSteps) {
	NextStep();
	EXPECT_EQ(Feed<int32_t>(0, {-5, 7}), "pointer\t-5\t7\n");
	EXPECT_EQ(Feed<float>(2, {0.25f, -1.0f}), "stick\t0.25\t-1\n");
	NextStep();
	NextStep();
	EXPECT_EQ(Run("print(pointer:getLoc()) print(stick:getVector())"), "-5\t7\n0.25\t-1\n");
}

TEST_F(ValueSensorsTest, WheelSumsDeltasAndForgetsTheDeltaEachStep) {
	NextStep();
	EXPECT_EQ(Feed<float>(1, {1.5f, -0.5f}), "wheel\t1.5\nwheel\t-0.5\n");
	// The value is the running sum, 1.5 - 0.5 = 1, while the delta is that of the last event, not
	// the step's total.
	EXPECT_EQ(Run("print(wheel:getValue(), wheel:getDelta())"), "1\t-0.5\n");
	NextStep();
	EXPECT_EQ(Run("print(wheel:getValue(), wheel:getDelta())"), "1\t0\n");
}

TEST_F(ValueSensorsTest, NilCallbackStopsCallsAndAnErrorStopsNothing) {
	Run(R"(
		pointer:setCallback(nil)
		wheel:setCallback(function(delta) error("boom") end)
	)");
	EXPECT_EQ(Feed<int32_t>(0, {3, 4}), "");
	const std::string output = Feed<float>(1, {2.0f, 3.0f});
	EXPECT_NE(output.find("boom"), std::string::npos);
	// The pointer moved without a callback, and the wheel reached 2 + 3 = 5 although its callback
	// failed on each event, so storing a value does not depend on the callback.
	EXPECT_EQ(Run("print(pointer:getLoc()) print(wheel:getValue())"), "3\t4\n5\n");
}

TEST_F(ValueSensorsTest, MethodsRefuseOtherSelvesAndScriptsCannotMakeThem) {
	const std::string output = Run(R"(
		print(select('#', pointer.getLoc(wheel)), select('#', wheel.getValue(stick)), select('#', stick.getVector()))
		print(select('#', KIVOPointerSensor.new()), select('#', KIVOWheelSensor.new()),
			select('#', KIVOJoystickSensor.new()))
	)");
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'KIVOWheelSensor'"), std::string::npos);
	EXPECT_NE(output.find("Method 'new' is unsupported."), std::string::npos);
	const size_t first = output.find("\n0\t0\t0\n");
	ASSERT_NE(first, std::string::npos);
	// Searching from just past the first match demands a second row of zeros: one from the methods
	// given a wrong or absent self, one from the three constructors.
	EXPECT_NE(output.find("\n0\t0\t0\n", first + 1), std::string::npos);
}
