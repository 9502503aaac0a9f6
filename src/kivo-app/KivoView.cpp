#include "kivo-app/KivoView.h"

#include "kivo-app/UIDeviceHardware.h"
#include "kivo-audiosampler/AKUAudioSampler.h"
#include "kivo-core/AKUCore.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-iphone/AKUModules.h"
#include "kivo-sim/gfx/KIVOFrameBuffer.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/sim/AKUSim.h"

#include <SDL.h>

#include <set>

uint32_t KivoTouchIDs::Acquire(uint64_t source) {
	const auto found = mIDs.find(source);
	if (found != mIDs.end()) return found->second;
	std::set<uint32_t> used;
	for (const auto& entry : mIDs) used.insert(entry.second);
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
	AKUModulesStep();
	AKUIosUpdate();
	DrawView();
}

void KivoView::DrawView() {
	// a host without a GL context steps without drawing
	if (!HasContext()) return;
	BeginDrawing();
	AKUSelectContext(mAku);
	AKUSimRender();
	AKUIosDrawOverlays();
	if (mGrabNextFrame) {
		mGrabNextFrame = false;
		if (!mGrabbedFrame) mGrabbedFrame.reset(new KIVOImage());
		KIVOGfxDevice::Get()->GetDefaultBuffer()->GrabImage(*mGrabbedFrame);
	}
	EndDrawing();
}

void KivoView::StartAnimation() {
	mAnimating = true;
}

void KivoView::StopAnimation() {
	mAnimating = false;
}

void KivoView::SetupInput() {
	AKUSimSetInputConfigName("iPhone");
	AKUSimReserveInputDevices(1);
	AKUSimDefineInputDevice(DEVICE, "device");
	AKUSimReserveDeviceSensors(DEVICE, 4);
	AKUSimDefineCompassSensor(DEVICE, COMPASS, "compass");
	AKUSimDefineLevelSensor(DEVICE, LEVEL, "level");
	AKUSimDefineLocationSensor(DEVICE, LOCATION, "location");
	AKUSimDefineTouchSensor(DEVICE, TOUCH, "touch");
}

int KivoView::GuessScreenDpi(float scale, const char* model, bool tablet) {
	const bool smallTablet = !model || STLString(model).find("iPad Mini") != STLString::npos;
	const float perPoint = !smallTablet && tablet ? 132.0f : 163.0f;
	return static_cast<int>(scale * perPoint);
}

int KivoView::GuessScreenDpi() const {
	float diagonal = 0.0f;
	if (!mHeadless && mWindow.Window()) {
		const int display = SDL_GetWindowDisplayIndex(mWindow.Window());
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
	if (id) AKUSimQueueTouchEvent(DEVICE, TOUCH, id, down, x * mScale, y * mScale);
}

void KivoView::CancelTouches() {
	if (mTouchIDs.Empty()) return;
	mTouchIDs.Clear();
	AKUSimQueueTouchCancel(DEVICE, TOUCH);
}

void KivoView::ReleaseGrabbedFrame() {
	mGrabNextFrame = false;
	mGrabbedFrame.reset();
}

void KivoView::HandleAcceleration(float x, float y, float z) {
	AKUSimQueueLevelEvent(DEVICE, LEVEL, x, y, z);
}

LocationObserver& KivoView::AttachLocationObserver() {
	if (!mLocationObserver) {
		mLocationObserver.reset(new LocationObserver());
		mLocationObserver->SetHeadingDelegate([this](LocationObserver& observer) { OnUpdateHeading(observer); });
		mLocationObserver->SetLocationDelegate([this](LocationObserver& observer) { OnUpdateLocation(observer); });
	}
	return *mLocationObserver;
}

void KivoView::OnUpdateHeading(LocationObserver& observer) {
	AKUSimQueueCompassEvent(DEVICE, COMPASS, static_cast<float>(observer.Heading()));
}

void KivoView::OnUpdateLocation(LocationObserver& observer) {
	AKUSimQueueLocationEvent(DEVICE, LOCATION, observer.Longitude(), observer.Latitude(), observer.Altitude(),
		static_cast<float>(observer.HAccuracy()), static_cast<float>(observer.VAccuracy()),
		static_cast<float>(observer.Speed()));
}
