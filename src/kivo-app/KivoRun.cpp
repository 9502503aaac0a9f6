/*
 * Turns the command line's options into engine calls at start-up, before each update and for the
 * closing screenshot. RunFrame advances a frame counter and, in a stepped run, a clock; the queued
 * inputs and location fixes are picked by that counter. The counter also tells WriteScreenshot
 * whether there is a picture to save.
 */
#include "kivo-app/KivoRun.h"

#include "kivo-app/KivoSignals.h"
#include "kivo-app/KivoView.h"
#include "kivo-app/LocationObserver.h"
#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-util/KIVOMath.h"
#include "platform/audio/AudioSystem.h"
#include "qx-util/system/QXSystemClock.h"
#include "qx-util/streams/STLString.h"

#include <cstdio>
#include <cstdlib>

void KivoRun::BeginProcess(const KivoHostOptions& options, void (*lastTry)()) {
	if (options.step > 0.0) {
		// Zero matches mClock's initial value, so the first frame moves time on by exactly one
		// step.
		QXSystemClock::SetTestTime(0.0);
		AudioSystem::SetNullOutput(true);
	}
	KivoSignals::Install(lastTry);
	AKUInitProcess();
}

void KivoRun::Start(KivoView& view, const AKUIosApplication& application, int argc, char** argv, int scriptIndex) {
	// Read once here: Rendered() keeps this answer even if the view's context changes later.
	mDraws = view.HasContext();
	view.KivoInit(&application);
	SeedRandomSources();
	SetArgTable(argc, argv, scriptIndex);
	// a stop is heard from the host's own start and its script on, not in the set-up
	KIVOLuaInterrupt::SetMainState(AKUCurrentLuaState());
}

// Entries are shifted so that the script sits at index 0. With argc 4 and scriptIndex 2, the
// indices run -2, -1, 0, 1: one array slot is reserved for what follows the script, and three
// others for the script and what precedes it.
void KivoRun::SetArgTable(int argc, char** argv, int scriptIndex) const {
	lua_State* L = AKUCurrentLuaState();
	lua_createtable(L, argc - scriptIndex - 1, scriptIndex + 1);
	for (int i = 0; i < argc; ++i) {
		lua_pushstring(L, argv[i]);
		lua_rawseti(L, -2, i - scriptIndex);
	}
	lua_setglobal(L, "arg");
}

void KivoRun::SeedRandomSources() const {
	if (!mOptions.seeded && mOptions.step <= 0.0) return;
	// A seed given by the user wins over the stepped run's constant, and counts without stepping
	// too.
	const uint32_t seed = mOptions.seeded ? mOptions.seed : kSteppedRunSeed;
	srand(seed);
	KIVOMath::Get()->Seed(seed);
}

void KivoRun::RunFrame(KivoView& view, const std::function<void()>& hostInput) {
	// Counted before the inputs are matched, so the first frame is 1 and an input given for frame
	// 0 is never queued.
	++mFrame;
	if (mOptions.step > 0.0) {
		// With a step of 0.5, the third frame's inputs and update see 1.5 seconds.
		mClock += mOptions.step;
		QXSystemClock::SetTestTime(mClock);
	}
	QueueInputs();
	FeedLocationFixes(view);
	if (hostInput) hostInput();
	view.OnUpdateAnim();
}

// Both lists are scanned whole each frame, so they need no sorting; a frame's touches are queued
// before its desktop inputs.
void KivoRun::QueueInputs() const {
	for (const KivoHostOptions::Touch& touch : mOptions.touches) {
		if (touch.frame == mFrame) {
			AKUSimQueueTouchEvent(KivoView::DEVICE, KivoView::TOUCH, touch.id, touch.down, touch.x, touch.y);
		}
	}
	for (const KivoHostOptions::DesktopInput& input : mOptions.desktopInputs) {
		if (input.frame != mFrame) continue;
		switch (input.kind) {
		case KivoHostOptions::DesktopInput::KEY:
			AKUSimQueueKeyboardEvent(KivoView::DEVICE, KivoView::KEYBOARD, input.code, input.down);
			break;
		case KivoHostOptions::DesktopInput::POINTER:
			AKUSimQueuePointerEvent(KivoView::DEVICE, KivoView::POINTER, input.x, input.y);
			break;
		case KivoHostOptions::DesktopInput::BUTTON:
			AKUSimQueueButtonEvent(KivoView::DEVICE, static_cast<int>(input.code), input.down);
			break;
		case KivoHostOptions::DesktopInput::WHEEL:
			AKUSimQueueWheelEvent(KivoView::DEVICE, KivoView::WHEEL, input.delta);
			break;
		}
	}
}

void KivoRun::FeedLocationFixes(KivoView& view) const {
	for (const KivoHostOptions::LocationFixOption& option : mOptions.locationFixes) {
		if (option.frame != mFrame) continue;
		LocationFix fix;
		fix.latitude = option.latitude;
		fix.longitude = option.longitude;
		fix.altitude = option.altitude;
		fix.horizontalAccuracy = option.accuracy;
		fix.verticalAccuracy = option.accuracy;
		// In a stepped run this is the frozen clock, already moved for this frame.
		fix.timestamp = QXSystemClock::GetSeconds();
		view.AttachLocationObserver().DidUpdateToLocation(fix);
	}
}

bool KivoRun::WriteScreenshot(const KIVOImage* frame) const {
	const char* fileName = mOptions.screenshot.c_str();
	if (!Rendered()) {
		fprintf(stderr, "kivo: no frame was rendered, so no screenshot was written to %s\n",
			STLString::printable(fileName).c_str());
		return false;
	}
	KIVOImage screen;
	if (!frame) {
		if (!KIVOGfxDevice::Get()->GetDefaultBuffer()->GrabImage(screen)) {
			fprintf(stderr, "kivo: the screen could not be read for %s\n", STLString::printable(fileName).c_str());
			return false;
		}
		// The local image outlives this pointer's last use, so both sources share the write below.
		frame = &screen;
	}
	if (!frame->WritePNG(fileName)) {
		fprintf(stderr, "kivo: the screenshot could not be written to %s\n", STLString::printable(fileName).c_str());
		return false;
	}
	return true;
}
