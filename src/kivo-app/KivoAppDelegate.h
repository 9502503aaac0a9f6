#ifndef KIVO_APP_DELEGATE_H
#define KIVO_APP_DELEGATE_H

#include "kivo-app/KivoHostOptions.h"
#include "kivo-app/KivoRun.h"
#include "kivo-app/KivoView.h"
#include "kivo-iphone/AKUIos.h"

#include <cstdint>

union SDL_Event;
struct SDL_KeyboardEvent;
struct _SDL_GameController;

// The application: `kivo [options] <game-folder>` brings the engine up in
// a window (or headless without a display), runs the folder's main.lua
// and drives the frame loop, turning the window's lifecycle into the
// engine's: focus lost or minimised resigns, focus regained or restored
// becomes active again, quitting terminates.
class KivoAppDelegate {
public:
	explicit KivoAppDelegate(const KivoHostOptions& options) : mOptions(options) {}
	~KivoAppDelegate();
	KivoAppDelegate(const KivoAppDelegate&) = delete;
	KivoAppDelegate& operator=(const KivoAppDelegate&) = delete;

	// The whole run; the process exit status: 0, or 1 when main.lua is
	// missing or failed, there is no ES 2 context, or the screenshot or
	// onFinish failed.
	static int Main(const KivoHostOptions& options, const char* folder, int argc, char** argv, int folderIndex);

	// The launch sequence up to the first frame; false (with the reason
	// printed) when there is no GL context for the view.
	bool DidFinishLaunching(const char* folder, int argc, char** argv, int folderIndex);
	void WillResignActive();
	void DidBecomeActive();
	// screenshot, SESSION_END, onFinish, then every context deleted
	void WillTerminate();
	void OpenURL(const char* url);
	// lifecycle, touches and controllers
	void HandleEvent(const SDL_Event& event);
	// Runs frames until quit, or until the frames asked for have run.
	void RunLoop();
	// One turn of the loop: the events that came (paused, it waits up to
	// waitMs for one), then a frame when animating; false once the loop is over.
	bool RunLoopOnce(int waitMs);

	bool IsActive() const { return mActive; }
	bool QuitRequested() const { return mQuit; }
	uint32_t FrameCount() const { return mRun.FrameCount(); }
	// 0 so far, 1 once main.lua, the screenshot or onFinish failed, or the display was lost
	int Status() const { return mStatus; }
	KivoView& View() { return mView; }
	const AKUIosApplication& Application() const { return mApplication; }

	// a controller's acceleration (m/s²) in g, as the level sensor reads it
	static void LevelFromAcceleration(const float acceleration[3], float level[3]);

private:
	void RunFrame();
	// buttons, motion and the wheel: the mouse's sensors, and the left button touches
	void HandleMouseEvent(const SDL_Event& event);
	// typing to an open keyboard, keys to the keyboard sensor
	void HandleKeyEvent(const SDL_KeyboardEvent& event);
	void PublishInfo();
	// the game's display name, else its folder's name
	STLString WindowTitle() const;
	// info.json could not be read: why, and where the game's data go without its identifier
	void ReportIgnoredInfo(const STLString& infoPath, const STLString& why) const;
	// dialogs over the window, typing to the keyboard, the location service
	void StartServices();
	void PollReachability();
	void SampleAccelerometer();
	void Pace();
	// once the display's connection broke: said once, and the run fails
	void NoteDisplayLoss();
	// the screenshot the options ask for, at the end; false when it failed
	bool WriteLastFrame();

	KivoHostOptions mOptions;
	// start-up, frames and ending, as the script runner has them
	KivoRun mRun {mOptions};
	KivoView mView;
	AKUIosApplication mApplication;
	bool mActive = false;
	bool mQuit = false;
	bool mTerminated = false;
	int mStatus = 0;
	bool mMainFailed = false;
	bool mDisplayLossNoted = false;
	int mConnection = 0;
	uint64_t mLastReachabilityTick = 0;
	uint64_t mFrameStartCounter = 0;
	_SDL_GameController* mController = nullptr;
	bool mPresentsDialogs = false;
	bool mHasLevel = false;
	float mLevel[3] = {};
};

#endif
