/*
 * Feeds button and keyboard sensors raw payloads and checks what scripts can read back from them.
 * The fixture puts a button at index 0 and a keyboard at index 1 of device 0, and its step helpers
 * write a payload into a memory stream, clear the sensor's per-step flags and let the sensor read
 * the stream to its end. What the callbacks print comes back as the helper's result, while state
 * is queried by a separate script run afterwards. That order matters: flags set by a step's events
 * last until the next step helper clears them.
 */
#include "InputFixtures.h"

#include "kivo-sim/input/KIVOButtonSensor.h"
#include "kivo-sim/input/KIVOKeyboardSensor.h"

#include <functional>
#include <string>

// These tests drive the sensors the way the dispatch does, payloads written
// by hand: the step's housekeeping, then each record's payload.
class KeysTest : public InputTest {
protected:
	KeysTest() {
		KIVOButtonSensor::RegisterLuaType();
		KIVOKeyboardSensor::RegisterLuaType();
		// Reserving again lets go of the base fixture's four sensors, so indexes 0 and 1 no longer
		// mean compass and level here.
		mInput->ReserveSensors(0, 2);
		mInput->DefineSensor(0, 0, "button", KIVOSensor::BUTTON);
		mInput->DefineSensor(0, 1, "keyboard", KIVOSensor::KEYBOARD);
		Run("button = KIVOInputMgr.device.button keyboard = KIVOInputMgr.device.keyboard");
	}

	KIVOSensor& Button() { return *mInput->GetSensor(0, 0); }
	KIVOSensor& Keyboard() { return *mInput->GetSensor(0, 1); }

	// A step with the given button events; what the callbacks printed.
	std::string StepButton(std::initializer_list<bool> events) {
		// A button event's payload is a single byte, 1 for down and 0 for up.
		return StepSensor(Button(), [&](QXStream& queue) {
			for (bool down : events) queue.Write<uint8_t>(down ? 1 : 0);
		});
	}

	std::string StepKeys(std::initializer_list<std::pair<uint32_t, bool>> events) {
		// A key event takes five bytes, a 32-bit key code and then one state byte. The order and
		// widths must match what the sensor reads, or the read loop drifts into the next event.
		return StepSensor(Keyboard(), [&](QXStream& queue) {
			for (const auto& event : events) {
				queue.Write<uint32_t>(event.first);
				queue.Write<uint8_t>(event.second ? 1 : 0);
			}
		});
	}

	std::string StepSensor(KIVOSensor& sensor, const std::function<void(QXStream&)>& write) {
		QXMemStream queue;
		write(queue);
		// After writing, the cursor stands at the payload's length, which bounds the read loop
		// once the cursor is back at 0. An empty event list gives 0, so the step consists of the
		// clearing alone.
		const uint32_t end = queue.GetCursor();
		queue.SetCursor(0);
		return CapturedOutput([&] {
			// Clearing comes before reading; the other way round, the down and up flags of this
			// step's events would be gone before a script could query them.
			sensor.ClearFrameState();
			while (queue.GetCursor() < end) sensor.ReadEvent(queue);
		});
	}
};

TEST_F(KeysTest, ButtonFlagsAcrossSteps) {
	const char* const query = "print(button:down(), button:isDown(), button:isUp(), button:up())";
	struct Case {
		std::initializer_list<bool> events;
		const char* expected;
	};
	// The steps build on each other. The first presses and releases at once, so down and up are
	// both true while isDown is false; the empty step after it drops both flags and leaves the
	// button at rest.
	const Case steps[] = {
		{{true, false}, "true\tfalse\ttrue\ttrue\n"},
		{{}, "false\tfalse\ttrue\tfalse\n"},
		{{true}, "true\ttrue\tfalse\tfalse\n"},
		{{}, "false\ttrue\tfalse\tfalse\n"},
		{{true}, "true\ttrue\tfalse\tfalse\n"}, // a repeat while held
		{{false}, "false\tfalse\ttrue\ttrue\n"},
		{{false}, "false\tfalse\ttrue\ttrue\n"}, // up without a down before it
	};
	int step = 0;
	for (const Case& c : steps) {
		StepButton(c.events);
		EXPECT_EQ(Run(query), c.expected) << "step " << step++;
	}
}

TEST_F(KeysTest, ButtonCallbackSeesTheNewStateAndItsErrorStopsNothing) {
	// Printing the argument beside isDown shows that the sensor stores its state before calling
	// back: equal pairs come out for the press and for the release, although the first call has
	// already raised an error.
	Run(R"(button:setCallback(function(down) print(down, button:isDown()) error("boom") end))");
	const std::string output = StepButton({true, false});
	EXPECT_NE(output.find("true\ttrue\n"), std::string::npos);
	EXPECT_NE(output.find("false\tfalse\n"), std::string::npos);
	EXPECT_NE(output.find("boom"), std::string::npos);
	EXPECT_EQ(Run("print(button:up())"), "true\n");
	Run("button:setCallback(nil)");
	EXPECT_EQ(StepButton({true}), "");
}

// Keys that are neither a string nor a number give nothing, with the log's word on the calling line.
namespace {
std::string KeyArgumentMismatch(const char* method, const char* found) {
	return std::string(64, '-') + "\ntest:4: Param type mismatch at position 1: expected a 'number' but got a '" + found +
		"'\nstack traceback:\n\t[C] in function '" + method + "'\n\ttest:4 in main chunk\n\n";
}
} // namespace

TEST_F(KeysTest, KeyMethodsAnswerPerKeyOfAStringOrForOneCode) {
	StepKeys({{'a', true}, {'c', true}, {KIVOKeyboardSensor::SHIFT, true}});
	// One result comes back per character, so "abc" gives three and an empty string none. The
	// string with a zero byte gives one result, as reading stops at that byte. The two mismatch
	// logs precede the counts because Lua evaluates the arguments before it calls print.
	EXPECT_EQ(Run(R"(
		print(keyboard:keyDown("abc"))
		print(keyboard:keyIsDown(KIVOKeyboardSensor.SHIFT), keyboard:keyIsUp(256), keyboard:keyIsDown(257))
		print(select('#', keyboard:keyDown("")), select('#', keyboard:keyIsDown({97})), select('#', keyboard:keyUp()))
		print(select('#', keyboard:keyDown("a\0c")))
		print(KIVOKeyboardSensor.SHIFT, KIVOKeyboardSensor.CONTROL, KIVOKeyboardSensor.ALT)
	)"),
		"true\tfalse\ttrue\ntrue\tfalse\tfalse\n" + KeyArgumentMismatch("keyIsDown", "table") + KeyArgumentMismatch("keyUp", "nil") +
			"0\t0\t0\n1\n256\t257\t258\n");
}

TEST_F(KeysTest, KeyPressedAndReleasedInOneStepIsListedOnceAndClearedNext) {
	Run("keyboard:setCallback(function(key, down) print(key, down, keyboard:keyIsDown(key)) end)");
	EXPECT_EQ(StepKeys({{'x', true}, {'x', false}, {'x', true}, {'y', true}}),
		"120\ttrue\ttrue\n120\tfalse\tfalse\n120\ttrue\ttrue\n121\ttrue\ttrue\n");
	// Within this step x went down, up and down again, so it answers true to both keyDown and
	// keyUp; y was only pressed.
	EXPECT_EQ(Run("print(keyboard:keyDown('xy')) print(keyboard:keyUp('xy'))"), "true\ttrue\ntrue\tfalse\n");
	StepKeys({{'x', false}});
	EXPECT_EQ(Run("print(keyboard:keyDown('xy')) print(keyboard:keyUp('xy')) print(keyboard:keyIsDown('xy'))"),
		"false\tfalse\ntrue\tfalse\nfalse\ttrue\n");
	StepKeys({});
	EXPECT_EQ(Run("print(keyboard:keyUp('x'), keyboard:keyIsUp('x'))"), "false\ttrue\n");
}

// Only the table's 512 keys exist: codes beyond it, from a host event or a
// script, answer false and change nothing; string bytes are key codes
// 0-255, never negative.
TEST_F(KeysTest, KeyCodesOutsideTheTableAreIgnored) {
	Run("keyboard:setCallback(function(key, down) print(key, down) end)");
	// Code 512 is the first one past the table. The callback stays silent for it and for the
	// largest 32-bit code, and key 200 behind them still arrives, so ignored events are consumed
	// in full.
	EXPECT_EQ(StepKeys({{512, true}, {0xFFFFFFFF, true}, {200, true}}), "200\ttrue\n");
	EXPECT_EQ(Run(R"(
		print(keyboard:keyIsDown(512), keyboard:keyIsUp(512), keyboard:keyDown(4294967295), keyboard:keyIsDown(-1))
		print(keyboard:keyIsDown("\200\201"))
	)"),
		"false\tfalse\tfalse\tfalse\ntrue\tfalse\n");
	StepKeys({});
	EXPECT_EQ(Run("print(keyboard:keyDown('\\200'))"), "false\n");
}

TEST_F(KeysTest, KeyStringsLongerThanTheStackAnswerNothing) {
	// One result per character needs that much room on the Lua stack. When it can't be had, the
	// answer is no results at all, not a shortened list; 300 still fit.
	EXPECT_EQ(Run("print(select('#', keyboard:keyIsDown(string.rep('a', 100000))))"), "0\n");
	EXPECT_EQ(Run("print(select('#', keyboard:keyIsDown(string.rep('a', 300))))"), "300\n");
}

TEST_F(KeysTest, MethodsRefuseOtherSelvesAndScriptsCannotMakeThem) {
	const std::string output = Run(R"(
		print(select('#', button.down(keyboard)))
		print(select('#', keyboard.keyDown(button, "a")))
		print(select('#', KIVOButtonSensor.new()), select('#', KIVOKeyboardSensor.new()))
	)");
	// Calling with a dot passes the other sensor as self, and the cast check names the class it
	// found.
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'KIVOKeyboardSensor'"), std::string::npos);
	EXPECT_NE(output.find("Bad cast at position 1: unexpected 'KIVOButtonSensor'"), std::string::npos);
	EXPECT_NE(output.find("Method 'new' is unsupported."), std::string::npos);
	EXPECT_EQ(output.substr(output.size() - 4), "0\t0\n");
}
