/*
 * Brings the engine context up, steps and draws it frame by frame, and turns host input into
 * queued sensor events. KivoInit comes first: it makes the context that Run, OnUpdateAnim and
 * DrawView select through mAku before they call the engine. The Handle methods and the location
 * delegates only queue events, under the device and sensor ids SetupInput defined, and select no
 * context themselves. Touch and pointer positions come in window points and are multiplied by
 * mScale on the way.
 */
#include "kivo-app/KivoView.h"

#include "kivo-app/UIDeviceHardware.h"
#include "kivo-audiosampler/AKUAudioSampler.h"
#include "kivo-core/AKUCore.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-iphone/AKUModules.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/input/KIVOKeyboardSensor.h"
#include "kivo-sim/sim/AKUSim.h"

#include <SDL.h>

#include <set>

uint32_t KivoTouchIDs::Acquire(uint64_t source) {
	const auto found = mIDs.find(source);
	// A source already down keeps its id, so a repeated call takes no second one.
	if (found != mIDs.end()) return found->second;
	std::set<uint32_t> used;
	for (const auto& entry : mIDs) used.insert(entry.second);
	// Counting starts at 1 because 0 means "no touch" to Release's caller. With 1 and 3 held, a
	// new source gets 2.
	uint32_t id = 1;
	while (used.count(id)) ++id;
	mIDs.emplace(source, id);
	return id;
}

uint32_t KivoTouchIDs::Release(uint64_t source) {
	const auto found = mIDs.find(source);
	if (found == mIDs.end()) return 0;
	const uint32_t id = found->second;
	mIDs.erase(found);
	return id;
}

// Constructor and destructor are defined here, where KIVOImage is complete: the header only
// declares it, and the unique_ptr needs the whole type to delete the image.
KivoView::KivoView() {}

KivoView::~KivoView() {}

void KivoView::KivoInit(const AKUIosApplication* application) {
	mAku = AKUNewContext();
	AKUAttachUserPointer(this);
	AKUModulesSetupContext();
	AKUAudioSamplerSetupContext();
	SetupInput();
	AKUSimSetScreenSize(mWidth, mHeight);
	AKUSimSetScreenDpi(GuessScreenDpi());
	AKUSimSetViewSize(mWidth, mHeight);
	// Without a GL context the engine is never told that graphics are ready; DrawView makes the
	// same test and skips rendering.
	if (HasContext()) {
		AKUIosSetDefaultFrameBuffer(mFramebuffer);
		AKUSimGfxContextReady();
	}
	// one frame per refresh; the accelerometer is read once per frame to match
	mAnimInterval = 1.0;
	AKUIosSetupContext(application);
	AKUModulesRunCompatScript();
	SetParticlePresets();
}

int KivoView::Run(const char* name) {
	AKUSelectContext(mAku);
	return AKURunFile(name);
}

void KivoView::Pause(bool paused) {
	if (paused) {
		AKUModulesSuspend();
		StopAnimation();
	} else {
		StartAnimation();
		AKUModulesWake();
	}
}

void KivoView::OnUpdateAnim() {
	OpenContext();
	AKUSelectContext(mAku);
	// The step comes before the draw, so the frame shows the state this step produced.
	AKUModulesStep();
	AKUIosUpdate();
	DrawView();
}

void KivoView::DrawView() {
	// a host without a GL context steps without drawing
	if (!HasContext()) return;
	BeginDrawing();
	// Selected again because DrawView can also be called without OnUpdateAnim.
	AKUSelectContext(mAku);
	AKUSimRender();
	AKUIosDrawOverlays();
	if (mGrabNextFrame) {
		// Cleared first, so one request reads back one frame. The grab follows the overlays, which
		// are therefore in the picture, and a later grab reuses the same image object.
		mGrabNextFrame = false;
		if (!mGrabbedFrame) mGrabbedFrame.reset(new KIVOImage());
		KIVOGfxDevice::Get()->GetDefaultBuffer()->GrabImage(*mGrabbedFrame);
	}
	EndDrawing();
}

void KivoView::StartAnimation() {
	// Only the flag changes. OnUpdateAnim does not test it, so a direct call still runs a frame
	// after StopAnimation.
	mAnimating = true;
}

void KivoView::StopAnimation() {
	mAnimating = false;
}

void KivoView::SetupInput() {
	AKUSimSetInputConfigName("iPhone");
	AKUSimReserveInputDevices(1);
	AKUSimDefineInputDevice(DEVICE, "device");
	// SENSOR_COUNT has to stay one above the highest sensor id: WHEEL is 9, so 10 slots are
	// reserved.
	AKUSimReserveDeviceSensors(DEVICE, SENSOR_COUNT);
	AKUSimDefineCompassSensor(DEVICE, COMPASS, "compass");
	AKUSimDefineLevelSensor(DEVICE, LEVEL, "level");
	AKUSimDefineLocationSensor(DEVICE, LOCATION, "location");
	AKUSimDefineTouchSensor(DEVICE, TOUCH, "touch");
	AKUSimDefineKeyboardSensor(DEVICE, KEYBOARD, "keyboard");
	AKUSimDefinePointerSensor(DEVICE, POINTER, "pointer");
	AKUSimDefineButtonSensor(DEVICE, MOUSE_LEFT, "mouseLeft");
	AKUSimDefineButtonSensor(DEVICE, MOUSE_MIDDLE, "mouseMiddle");
	AKUSimDefineButtonSensor(DEVICE, MOUSE_RIGHT, "mouseRight");
	AKUSimDefineWheelSensor(DEVICE, WHEEL, "wheel");
}

bool KivoView::KeyboardCode(int32_t key, int scancode, uint32_t& code) {
	// Modifiers are matched by scancode before anything else. Otherwise left shift, scancode 225,
	// would fall through to 256 + 225 = 481, and each side would have its own code.
	switch (scancode) {
	case SDL_SCANCODE_LSHIFT:
	case SDL_SCANCODE_RSHIFT:
		code = KIVOKeyboardSensor::SHIFT;
		return true;
	case SDL_SCANCODE_LCTRL:
	case SDL_SCANCODE_RCTRL:
		code = KIVOKeyboardSensor::CONTROL;
		return true;
	case SDL_SCANCODE_LALT:
	case SDL_SCANCODE_RALT:
		code = KIVOKeyboardSensor::ALT;
		return true;
	default:
		break;
	}
	// SDL's code of a key that types a character is the character
	if (key > 0 && key < 256) {
		code = static_cast<uint32_t>(key);
		return true;
	}
	// usage ids 1 to 3 are error codes, never keys, so nothing lands on the modifiers' codes
	if (scancode <= 3 || 256 + scancode >= static_cast<int>(KIVOKeyboardSensor::MAX_KEYS)) return false;
	// F1, scancode 58, becomes 314. On a false return `code` is left as the caller had it.
	code = 256 + static_cast<uint32_t>(scancode);
	return true;
}

int KivoView::GuessScreenDpi(float scale, const char* model, bool tablet) {
	// A null model counts as a small tablet, which also keeps null out of the string. At scale 2 a
	// tablet gives 264, while a small one, a null model or a phone gives 326.
	const bool smallTablet = !model || STLString(model).find("iPad Mini") != STLString::npos;
	const float perPoint = !smallTablet && tablet ? 132.0f : 163.0f;
	return static_cast<int>(scale * perPoint);
}

int KivoView::GuessScreenDpi() const {
	float diagonal = 0.0f;
	if (!mHeadless && mWindow.Window()) {
		const int display = SDL_GetWindowDisplayIndex(mWindow.Window());
		// A figure outside 1 to 10000 is taken as no answer and the guess is used. That passes
		// false for the tablet, so the model cannot change it: scale 2 gives 326.
		if (display >= 0 && SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) == 0 && diagonal >= 1.0f &&
			diagonal < 10000.0f) {
			return static_cast<int>(diagonal);
		}
	}
	return GuessScreenDpi(mScale, UIDeviceHardware::PlatformString().c_str(), false);
}

void KivoView::HandleTouch(uint64_t source, bool down, float x, float y) {
	// a source that lifts without having gone down has no touch to end
	const uint32_t id = down ? mTouchIDs.Acquire(source) : mTouchIDs.Release(source);
	// Acquire never returns 0, so only a stray lift is dropped here. A move is a further call with
	// `down` true and goes out under the id already held.
	if (id) AKUSimQueueTouchEvent(DEVICE, TOUCH, id, down, x * mScale, y * mScale);
}

void KivoView::CancelTouches() {
	if (mTouchIDs.Empty()) return;
	// With the ids forgotten, a finger that lifts after the cancel releases 0 and queues nothing.
	mTouchIDs.Clear();
	AKUSimQueueTouchCancel(DEVICE, TOUCH);
}

void KivoView::ReleaseGrabbedFrame() {
	// A request still pending goes too, or the next frame drawn would make a new image.
	mGrabNextFrame = false;
	mGrabbedFrame.reset();
}

void KivoView::HandleAcceleration(float x, float y, float z) {
	AKUSimQueueLevelEvent(DEVICE, LEVEL, x, y, z);
}

void KivoView::HandleKey(uint32_t code, bool down) {
	AKUSimQueueKeyboardEvent(DEVICE, KEYBOARD, code, down);
}

void KivoView::HandlePointer(float x, float y) {
	const int pixelX = static_cast<int>(x * mScale);
	const int pixelY = static_cast<int>(y * mScale);
	// Compared after truncation to pixels: at scale 2, moving from 10.2 to 10.4 stays on pixel 20
	// and queues nothing. mPointerQueued lets a first event at 0, 0 through.
	if (mPointerQueued && pixelX == mPointerX && pixelY == mPointerY) return;
	mPointerQueued = true;
	mPointerX = pixelX;
	mPointerY = pixelY;
	AKUSimQueuePointerEvent(DEVICE, POINTER, pixelX, pixelY);
}

void KivoView::HandleMouseButton(int sensor, bool down) {
	AKUSimQueueButtonEvent(DEVICE, sensor, down);
}

void KivoView::HandleWheel(float delta) {
	AKUSimQueueWheelEvent(DEVICE, WHEEL, delta);
}

LocationObserver& KivoView::AttachLocationObserver() {
	if (!mLocationObserver) {
		mLocationObserver.reset(new LocationObserver());
		// The view owns the observer, so the captured `this` stays valid as long as the delegates
		// do.
		mLocationObserver->SetHeadingDelegate([this](LocationObserver& observer) { OnUpdateHeading(observer); });
		mLocationObserver->SetLocationDelegate([this](LocationObserver& observer) { OnUpdateLocation(observer); });
	}
	return *mLocationObserver;
}

void KivoView::OnUpdateHeading(LocationObserver& observer) {
	AKUSimQueueCompassEvent(DEVICE, COMPASS, static_cast<float>(observer.Heading()));
}

void KivoView::OnUpdateLocation(LocationObserver& observer) {
	// Longitude goes before latitude. Position and altitude stay double; accuracies and speed, in
	// km/h, are narrowed to float.
	AKUSimQueueLocationEvent(DEVICE, LOCATION, observer.Longitude(), observer.Latitude(), observer.Altitude(),
		static_cast<float>(observer.HAccuracy()), static_cast<float>(observer.VAccuracy()),
		static_cast<float>(observer.Speed()));
}
