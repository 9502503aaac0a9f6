/*
 * Follows touches from the queue through the touch sensor's slots to the script. Each record gets
 * the pinned clock's time when it is queued, so tests move the clock between touches to shape taps
 * and holds, and then run a step to deliver them. Callbacks print kind, slot, position and tap
 * count; the kinds are 0 for down, 1 for move, 2 for up and 3 for cancel. A released slot stays
 * visible for the rest of its step and is freed at the next, which is why many tests run an extra
 * step before they look again.
 */
#include "InputFixtures.h"

class TouchTest : public InputTest {
protected:
	TouchTest() { Run("touch:setCallback(function(...) print(...) end)"); }
};

TEST_F(TouchTest, QuickTapIsReportedDownAndUpAndFreedAtTheNextStep) {
	Touch(1, true, 10, 20);
	SetTime(1000.1);
	Touch(1, false, 12, 22);
	EXPECT_EQ(Step(), "0\t0\t10\t20\t1\n2\t0\t12\t22\t1\n");
	// The released touch is no longer down but is still listed as active, so a script polling
	// after the step can see the release.
	EXPECT_EQ(Run("print(touch:up(0), touch:isDown(0), touch:down(0), touch:getActiveTouches())"),
		"true\tfalse\tfalse\t0\n");
	Step();
	EXPECT_EQ(Run("print(touch:hasTouches(), select('#', touch:getActiveTouches()), touch:up(0))"), "false\t0\tfalse\n");
}

// A second touch counts as a repeat tap when it begins within the tap time
// after the first touch's last record and within the tap margin of it.
TEST_F(TouchTest, TapCountFollowsTimeAndDistance) {
	struct Case {
		double delay;
		float dx, dy;
		uint32_t taps;
	};
	// Taken from the first release at 1000.0 and (100, 100): 0.3 s and 20 units away make a second
	// tap, 0.7 s is too late, and 60 units on either axis is too far.
	const Case cases[] = {
		{0.3, 20, 20, 2},
		{0.7, 20, 20, 1},
		{0.3, 60, 0, 1},
		{0.3, 0, -60, 1},
	};
	for (const Case& c : cases) {
		KIVOTouchSensor& sensor = *static_cast<KIVOTouchSensor*>(mInput->GetSensor(0, TOUCH_ID));
		// Forgets the releases of the previous case, which would otherwise count as earlier taps
		// once the clock is set back.
		sensor.Reset();
		SetTime(1000.0);
		Touch(1, true, 100, 100);
		Touch(1, false, 100, 100);
		Step();
		SetTime(1000.0 + c.delay);
		Touch(2, true, 100 + c.dx, 100 + c.dy);
		Touch(2, false, 100 + c.dx, 100 + c.dy);
		mInput->Update();
		// The first touch's slot was freed when this update began, so the second touch is in slot
		// 0 again. It has to be read before the next step.
		EXPECT_EQ(sensor.GetSlot(0).mTapCount, c.taps) << c.delay << " s, " << c.dx << ", " << c.dy;
		Step();
	}
}

// Touch times travel as floats; after months of uptime a float of the raw
// clock would round away the tap time altogether.
TEST_F(TouchTest, TapCountingHoldsAfterLongUptime) {
	// Near 1e8 neighbouring floats are 8 apart, so a raw clock value kept as a float could not
	// show the 0.3 s between the taps.
	SetTime(1e8);
	Step();
	Touch(1, true, 100, 100);
	Touch(1, false, 100, 100);
	Step();
	SetTime(1e8 + 0.3);
	Touch(2, true, 100, 100);
	EXPECT_EQ(Step(), "0\t0\t100\t100\t2\n");
	SetTime(1e8 + 5.0);
	Touch(2, false, 100, 100);
	Step();
	// This touch begins where and when touch 2 ended, yet it counts as a first tap, since touch 2
	// was held for 4.7 s and its release counts as no tap.
	Touch(3, true, 100, 100);
	EXPECT_EQ(Step(), "0\t0\t100\t100\t1\n");
}

TEST_F(TouchTest, ReleaseAfterALongHoldCountsNoTap) {
	Touch(1, true, 10, 10);
	Step();
	SetTime(1001.0);
	Touch(1, false, 10, 10);
	EXPECT_EQ(Step(), "2\t0\t10\t10\t0\n");
}

TEST_F(TouchTest, MoveKeepsTheTapCountAndTheDownFlagForTheStep) {
	Touch(1, true, 10, 10);
	// A further down record for an id that already has a slot is a move, not a second press.
	Touch(1, true, 30, 40);
	EXPECT_EQ(Step(), "0\t0\t10\t10\t1\n1\t0\t30\t40\t1\n");
	EXPECT_EQ(Run("print(touch:down(), touch:isDown(), touch:getTouch(0))"), "true\ttrue\t30\t40\t1\n");
	Touch(1, true, 50, 50);
	EXPECT_EQ(Step(), "1\t0\t50\t50\t1\n");
	EXPECT_EQ(Run("print(touch:down(0))"), "false\n");
}

TEST_F(TouchTest, SeventeenthTouchIsDroppedAndTheOthersGoOn) {
	// The sixteen slots go to ids 1 to 16. The x position is the id times 100, so 1700 in the
	// output would betray the seventeenth.
	for (uint64_t id = 1; id <= 17; ++id) Touch(id, true, id * 100.0f, 0);
	Touch(16, true, 1, 1);
	const std::string output = Step();
	EXPECT_EQ(output.find("1700"), std::string::npos);
	EXPECT_NE(output.find("1\t15\t1\t1\t1\n"), std::string::npos);
	EXPECT_EQ(Run("print(select('#', touch:getActiveTouches()))"), "16\n");
}

TEST_F(TouchTest, CancelEmptiesTheTableAndCallsBackOnlyWhenAccepted) {
	for (bool accept : {false, true}) {
		Run(accept ? "touch:setAcceptCancel(true)" : "touch:setAcceptCancel(false)");
		// The finished tap of touch 1 leaves a release behind, and touch 2 is still held when the
		// cancel comes, so the cancel has both kinds of state to wipe.
		Touch(1, true, 10, 10);
		Touch(1, false, 10, 10);
		Touch(2, true, 10, 10);
		Step();
		mInput->QueueTouchCancel(0, TOUCH_ID);
		EXPECT_EQ(Step(), accept ? "3\n" : "") << accept;
		EXPECT_EQ(Run("print(touch:hasTouches())"), "false\n");
		Touch(2, true, 10, 10);
		// Kind 0 shows that id 2 had lost its slot, as it would be a move otherwise; tap count 1
		// shows that the earlier release was forgotten too.
		EXPECT_EQ(Step(), "0\t0\t10\t10\t1\n") << accept;
		mInput->QueueTouchCancel(0, TOUCH_ID);
		Step();
	}
}

TEST_F(TouchTest, FreedSlotIsHandedOutNextAndActiveTouchesKeepTheirOrder) {
	Touch(1, true, 0, 0);
	Touch(2, true, 100, 100);
	Touch(3, true, 200, 200);
	Step();
	Touch(1, false, 0, 0);
	Step();
	EXPECT_EQ(Run("print(touch:getActiveTouches())"), "0\t1\t2\n");
	Step();
	EXPECT_EQ(Run("print(touch:getActiveTouches())"), "1\t2\n");
	Touch(4, true, 300, 300);
	Step();
	// Touch 4 reuses slot 0 but is listed last: the order follows when touches began, not their
	// slot numbers.
	EXPECT_EQ(Run("print(touch:getActiveTouches())"), "1\t2\t0\n");
}

TEST_F(TouchTest, SlotQueriesOutsideTheTableAnswerNothing) {
	Touch(1, true, 10, 20);
	Touch(1, false, 11, 21);
	Step();
	Step();
	// A freed slot in range still answers with its last position and tap count, while slot 16 is
	// just past the table and gives no results.
	EXPECT_EQ(Run(R"(
		print(touch:getTouch(0))
		print(select('#', touch:getTouch(16)), select('#', touch:down(16)), select('#', touch:isDown(99)),
			select('#', touch:up(16)))
		print(touch:down(), touch:isDown(), touch:up())
	)"),
		"11\t21\t1\n0\t0\t0\t0\nfalse\tfalse\tfalse\n");
	// With the release now a second old, the queries without a slot return no values at all, where
	// before they returned false.
	SetTime(1001.0);
	Step();
	EXPECT_EQ(Run("print(select('#', touch:down()), select('#', touch:isDown()), select('#', touch:up()))"),
		"0\t0\t0\n");
}

TEST_F(TouchTest, HousekeepingForgetsOnlyReleasesOlderThanTheTapTime) {
	Touch(1, true, 0, 0);
	Touch(1, false, 0, 0);
	SetTime(1000.4);
	Touch(2, true, 500, 500);
	Touch(2, false, 500, 500);
	Touch(3, true, 900, 900);
	Touch(3, false, 900, 900);
	Step();
	KIVOTouchSensor& sensor = *static_cast<KIVOTouchSensor*>(mInput->GetSensor(0, TOUCH_ID));
	EXPECT_EQ(sensor.GetReleaseCount(), 3u);
	// The first release is now 0.7 s old and is dropped; the other two are 0.3 s old and stay,
	// each still counting as one tap at its own place.
	SetTime(1000.7);
	Step();
	EXPECT_EQ(sensor.GetReleaseCount(), 2u);
	EXPECT_EQ(sensor.CountTaps(500, 500, KIVOTouchSensor::ClockSeconds()), 1u);
	EXPECT_EQ(sensor.CountTaps(900, 900, KIVOTouchSensor::ClockSeconds()), 1u);
	EXPECT_EQ(sensor.CountTaps(0, 0, KIVOTouchSensor::ClockSeconds()), 0u);
}

TEST_F(TouchTest, CallbackErrorDoesNotStopTheQueue) {
	Run(R"(touch:setCallback(function(kind, slot) print(kind, slot) error("boom") end))");
	Touch(1, true, 0, 0);
	Touch(2, true, 100, 100);
	const std::string output = Step();
	EXPECT_NE(output.find("boom"), std::string::npos);
	EXPECT_NE(output.find("0\t1\n"), std::string::npos);
	EXPECT_EQ(Run("print(touch:getActiveTouches())"), "0\t1\n");
}

TEST_F(TouchTest, SettersIgnoreOrDefaultWhatTheyCannotUse) {
	EXPECT_NE(Run("touch:setTapMargin('wide')").find("Param type mismatch at position 1"), std::string::npos);
	EXPECT_NE(Run("touch.setTapTime(KIVOInputMgr.device.compass, 1)").find("Bad cast at position 1"),
		std::string::npos);
	EXPECT_NE(Run("touch:setAcceptCancel(1)").find("Param type mismatch at position 1"), std::string::npos);
	Run("touch:setTapMargin(10) touch:setTapTime(0.1) touch:setAcceptCancel(true)");
	auto* logMgr = KIVOLogMgr::Get();
	// With type checking off, unusable arguments get past the check and reach the setters' own
	// handling. It is switched back on right after the one script that needs this.
	logMgr->SetTypeCheckLuaParams(false);
	Run("touch:setTapMargin() touch:setTapTime() touch:setAcceptCancel(1)");
	logMgr->SetTypeCheckLuaParams(true);
	KIVOTouchSensor& sensor = *static_cast<KIVOTouchSensor*>(mInput->GetSensor(0, TOUCH_ID));
	EXPECT_EQ(sensor.CountTaps(0, 0, 0), 0u);
	mInput->QueueTouchCancel(0, TOUCH_ID);
	EXPECT_EQ(Step(), "3\n");
	Touch(1, true, 0, 0);
	Touch(1, false, 0, 0);
	Step();
	SetTime(1000.5);
	// A tap 40 units and 0.5 s away would fail the margin of 10 and the time of 0.1 set above, so
	// the calls without a value must have brought back the wider defaults.
	EXPECT_EQ(sensor.CountTaps(40, 40, KIVOTouchSensor::ClockSeconds()), 1u);
	EXPECT_EQ(Run("print(KIVOTouchSensor.TOUCH_DOWN, KIVOTouchSensor.TOUCH_MOVE, KIVOTouchSensor.TOUCH_UP, "
				  "KIVOTouchSensor.TOUCH_CANCEL)"),
		"0\t1\t2\t3\n");
}
