/*
 * Keeps the test's time in mNow and hands every change to QXSystemClock, so that the next
 * AKUSimStep measures exactly the seconds added.
 */
#include "SimTestContext.h"

#include "kivo-sim/sim/AKUSim.h"
#include "qx-util/system/QXSystemClock.h"

// the simulation reads the clock when it is made
SimTestContext::SimTestContext(double startTime) : mNow(startTime) {
	QXSystemClock::SetTestTime(mNow);
	AKUSimSetupContext();
}

SimTestContext::~SimTestContext() {
	// Teardown comes before the real clock returns, so code that runs in it still sees the test's
	// time. A test may already have called Destroy itself.
	Destroy();
	QXSystemClock::ClearTestTime();
}

void SimTestContext::Advance(double seconds) {
	mNow += seconds;
	QXSystemClock::SetTestTime(mNow);
}

void SimTestContext::Step(double seconds) {
	Advance(seconds);
	AKUSimStep();
}
