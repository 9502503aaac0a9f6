#ifndef KIVO_VIEW_H
#define KIVO_VIEW_H

#include "kivo-app/LocationObserver.h"
#include "kivo-app/OpenGLView.h"

#include <cstdint>
#include <map>
#include <memory>

class KIVOImage;

struct AKUIosApplication;

// Touch ids for the sources of touches (the mouse, each finger): a source
// that goes down holds the smallest non-zero id free at that moment until
// it lifts, so the touch sensor pairs its down, moves and up.
class KivoTouchIDs {
public:
	// the source's id, taken when it is new
	uint32_t Acquire(uint64_t source);
	// the id the source held, now free; 0 when it held none
	uint32_t Release(uint64_t source);
	bool Holds(uint64_t source) const { return mIDs.count(source) != 0; }
	bool Empty() const { return mIDs.empty(); }
	void Clear() { mIDs.clear(); }

private:
	std::map<uint64_t, uint32_t> mIDs;
};

// The view that owns the engine context: it brings the engine up in its
// fixed order, runs one frame per display refresh while animating, and
// turns touches and accelerometer readings into input events.
class KivoView : public OpenGLView {
public:
	// the input device and its sensors: the phone's four as every host lays
	// them out, then the desktop's keyboard and mouse
	enum : int {
		DEVICE = 0,
		COMPASS = 0,
		LEVEL = 1,
		LOCATION = 2,
		TOUCH = 3,
		KEYBOARD = 4,
		POINTER = 5,
		MOUSE_LEFT = 6,
		MOUSE_MIDDLE = 7,
		MOUSE_RIGHT = 8,
		WHEEL = 9,
		SENSOR_COUNT = 10,
	};

	KivoView();
	~KivoView() override;

	// the engine context with every module, the screen and the services
	void KivoInit(const AKUIosApplication* application);
	int AkuInitialized() const { return mAku; }
	// the Lua status of the run (LUA_ERRFILE, silently, without the file)
	int Run(const char* name);
	// YES: modules suspended, then the display link stopped; NO: the reverse
	void Pause(bool paused);
	// one frame: the modules' step, then the render when there is a context to draw in
	void OnUpdateAnim();
	void DrawView() override;
	void StartAnimation();
	void StopAnimation();
	bool IsAnimating() const { return mAnimating; }
	double AnimInterval() const { return mAnimInterval; }

	// the input configuration "iPhone": one device with compass, level,
	// location and touch sensors, and a keyboard, a pointer, three mouse
	// buttons and a wheel
	static void SetupInput();
	// The keyboard sensor's code of a key (SDL's key and scancode): a key
	// that types a Latin-1 character has that character's code (letters in
	// lower case), the shift, control and alt keys of either side SHIFT,
	// CONTROL and ALT, every other key 256 plus its USB usage id, which is
	// SDL's scancode (the arrows: right 335, left 336, down 337, up 338).
	// false for a key without a code below 512.
	static bool KeyboardCode(int32_t key, int scancode, uint32_t& code);
	// dots per inch from the screen scale, the product name and whether the
	// device is a tablet, computed in single precision and truncated
	static int GuessScreenDpi(float scale, const char* model, bool tablet);
	// the display's own figure where it has one, else the guess for this scale
	int GuessScreenDpi() const;

	// A touch from a source (the mouse, a finger) in window points; each
	// source holds the smallest non-zero id free when it went down.
	void HandleTouch(uint64_t source, bool down, float x, float y);
	// all touches end at once: one cancel, when any was down
	void CancelTouches();
	bool HasTouches() const { return !mTouchIDs.Empty(); }
	void HandleAcceleration(float x, float y, float z);
	// The desktop's keys and mouse: a key by its keyboard code, the pointer
	// in window points (it reaches scripts in pixels, as touches do), a
	// button by its sensor (MOUSE_LEFT, MOUSE_MIDDLE, MOUSE_RIGHT), the
	// wheel's turn (positive away from the user).
	void HandleKey(uint32_t code, bool down);
	// queued only when the pointer moved: a button's press or release at the
	// same place calls no pointer callback, as a replay's --button does not
	void HandlePointer(float x, float y);
	void HandleMouseButton(int sensor, bool down);
	void HandleWheel(float delta);

	// An observer whose headings and locations become compass and location
	// events; made on first use, started by whoever wants the service.
	LocationObserver& AttachLocationObserver();
	LocationObserver* GetLocationObserver() { return mLocationObserver.get(); }
	void OnUpdateHeading(LocationObserver& observer);
	void OnUpdateLocation(LocationObserver& observer);

	// The next frame drawn is read back before it is presented (a window's
	// buffer is not kept past its swap); null until one was.
	void GrabNextFrame() { mGrabNextFrame = true; }
	const KIVOImage* GrabbedFrame() const { return mGrabbedFrame.get(); }
	// the image goes, which must happen while its context lives
	void ReleaseGrabbedFrame();

protected:
	int mAku = 0;
	double mAnimInterval = 0.0;
	bool mAnimating = false;
	KivoTouchIDs mTouchIDs;
	bool mGrabNextFrame = false;
	std::unique_ptr<KIVOImage> mGrabbedFrame;
	std::unique_ptr<LocationObserver> mLocationObserver;
	// where the last pointer event put the pointer, in pixels
	bool mPointerQueued = false;
	int mPointerX = 0;
	int mPointerY = 0;
};

#endif
