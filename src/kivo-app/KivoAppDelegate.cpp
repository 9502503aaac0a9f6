#include "kivo-app/KivoAppDelegate.h"

#include "game/TarnwickInfo.h"
#include "kivo-app/KivoEnding.h"
#include "kivo-app/KivoRun.h"
#include "kivo-app/KivoSignals.h"
#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-iphone/KIVODialogIOS.h"
#include "platform/dialog/SDLMessageBox.h"
#include "platform/keyboard/KivoTextField.h"
#include "platform/url/PlatformMainQueue.h"
#include "qx-vfs/qx_functions.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// the mouse's touches, apart from every finger's
const uint64_t kMouseSource = ~0ull;
// the longest wait of a paused loop while the services' windows want GLib turned
const int kWindowsWaitMs = 10;

// a string (null stores nil) or a boolean, on the game-info global
template <typename T>
void SetInfoValue(const char* key, T value) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Push(key);
	state.Push(value);
	TarnwickInfo::SetInfoValue(state);
}

STLString AbsolutePath(const char* path) {
	char resolved[PATH_MAX];
	if (realpath(path, resolved)) return resolved;
	if (path[0] == '/') return path;
	char cwd[PATH_MAX];
	if (!getcwd(cwd, sizeof(cwd))) return path;
	return STLString(cwd) + "/" + path;
}

bool IsWindowingDriver(const char* driver) {
	return driver && (strcmp(driver, "x11") == 0 || strcmp(driver, "wayland") == 0);
}

// A game folder whose main.lua cannot be run says why: missing, or what the host says of it.
bool CanRunMainScript(const char* folder) {
	const STLString path = STLString(folder) + "/main.lua";
	struct stat info;
	const char* reason = nullptr;
	if (stat(path.c_str(), &info) != 0) {
		if (errno == ENOENT) {
			fprintf(stderr, "kivo: %s has no main.lua\n", STLString::printable(folder).c_str());
			return false;
		}
		reason = strerror(errno);
	} else if (S_ISDIR(info.st_mode)) {
		reason = strerror(EISDIR);
	} else if (!S_ISREG(info.st_mode)) {
		reason = "not a regular file";
	} else if (access(path.c_str(), R_OK) != 0) {
		reason = strerror(errno);
	}
	if (reason) fprintf(stderr, "kivo: cannot read %s: %s\n", STLString::printable(path.c_str()).c_str(), reason);
	return !reason;
}

} // namespace

KivoAppDelegate::~KivoAppDelegate() {
	if (mController) SDL_GameControllerClose(mController);
	if (mPresentsDialogs) KIVODialogIOS::SetPresenter(nullptr);
}

int KivoAppDelegate::Main(const KivoHostOptions& options, const char* folder, int argc, char** argv, int folderIndex) {
	if (!CanRunMainScript(folder)) return 1;
	KivoHostOptions resolved = options;
	// the run moves into the game folder: a screenshot named on the command
	// line stays where the user meant it
	if (!resolved.screenshot.empty()) resolved.screenshot = AbsolutePath(resolved.screenshot.c_str());

	const char* x11Display = getenv("DISPLAY");
	const char* waylandDisplay = getenv("WAYLAND_DISPLAY");
	const bool display = (x11Display && *x11Display) || (waylandDisplay && *waylandDisplay);
	resolved.headless = options.headless || !options.gl || !display;
	// Only the window systems whose display is named: where it cannot be
	// reached, SDL would otherwise fall back to drivers that show nothing,
	// and a window nobody sees is no window.
	// A driver the user names stays theirs.
	const char* userDriver = getenv("SDL_VIDEODRIVER");
	if (!resolved.headless && !(userDriver && *userDriver)) {
		const bool x11 = x11Display && *x11Display;
		const bool wayland = waylandDisplay && *waylandDisplay;
		SDL_SetHintWithPriority(
			SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland", SDL_HINT_OVERRIDE);
	}
	// a game's session end is also what a second signal's last try keeps
	KivoRun::BeginProcess(resolved, &AKUIosHandleSessionEnd);
	const Uint32 subsystems = SDL_INIT_EVENTS | (resolved.headless ? 0 : SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
	const bool started = SDL_Init(subsystems) == 0;
	if (!started || (!resolved.headless && !IsWindowingDriver(SDL_GetCurrentVideoDriver()))) {
		if (resolved.headless) {
			fprintf(stderr, "kivo: no window: %s (use --headless)\n", STLString::printable(SDL_GetError()).c_str());
		} else if (x11Display && *x11Display) {
			fprintf(stderr, "kivo: no window: cannot open display %s (use --headless)\n",
				STLString::printable(x11Display).c_str());
		} else {
			fprintf(stderr, "kivo: no window: cannot connect to Wayland display %s (use --headless)\n",
				STLString::printable(waylandDisplay).c_str());
		}
		if (started) SDL_Quit();
		AKUShutdownProcess();
		return 1;
	}
	int status = 0;
	{
		KivoAppDelegate delegate(resolved);
		if (!delegate.DidFinishLaunching(folder, argc, argv, folderIndex)) {
			status = 1;
		} else {
			delegate.RunLoop();
			delegate.WillTerminate();
			status = delegate.Status();
		}
	}
	// A window's video subsystem stays up until the process ends, with the
	// GL driver it holds (see SDLGLWindow): quitting it would unload Mesa's
	// driver, whose allocations for the process would then read as leaked.
	if (resolved.headless) SDL_Quit();
	fflush(stdout);
	return status;
}

bool KivoAppDelegate::DidFinishLaunching(const char* folder, int argc, char** argv, int folderIndex) {
	const STLString resourceDirectory = AbsolutePath(folder);
	mApplication.resourceDirectory = resourceDirectory;
	STLString infoError;
	const STLString infoPath = resourceDirectory + "/info.json";
	if (!mApplication.info.Load(infoPath.c_str(), infoError)) ReportIgnoredInfo(infoPath, infoError);
	for (const STLString& ignored : mApplication.info.Ignored()) {
		fprintf(stderr, "kivo: %s: key %s; it is ignored\n", STLString::printable(infoPath.c_str()).c_str(), ignored.c_str());
	}

	if (mOptions.gl) {
		if (!mView.InitWithFrame(mOptions.width, mOptions.height, mOptions.headless, WindowTitle().c_str())) {
			fprintf(stderr, "kivo: no OpenGL ES 2 context: %s (--no-gl runs the game without drawing)\n",
				mView.Error().c_str());
			AKUShutdownProcess();
			mTerminated = true;
			return false;
		}
	} else {
		mView.InitWithoutContext(mOptions.width, mOptions.height);
	}
	mApplication.screenScale = mView.Scale();
	mApplication.windowed = !mView.IsHeadless();
	if (mApplication.windowed) {
		SDL_Window* window = mView.Window().Window();
		mApplication.windowOrigin = [window](int& x, int& y) { SDL_GetWindowPosition(window, &x, &y); };
	}
	mView.Show();

	mRun.Start(mView, mApplication, argc, argv, folderIndex);
	// a game's own output is its standard output; what went wrong goes apart
	KIVOLuaRuntime::Get()->SetErrorOutput(qx_stderr);
	PublishInfo();
	StartServices();

	// the process moves too, so the Lua extensions' paths agree with the engine's
	if (chdir(resourceDirectory.c_str()) != 0) perror("kivo: chdir");
	AKUChangeWorkingDirectory(resourceDirectory.c_str());
	// a failing main.lua is reported by the runtime; the frames still run
	if (mView.Run("main.lua") != 0) {
		mStatus = 1;
		mMainFailed = true;
	}

	// no crash-report client on this platform: its identifier is only published
	RunFrame();
	mActive = false;
	DidBecomeActive();
	if (!mOptions.openUrl.empty()) OpenURL(mOptions.openUrl.c_str());
	mConnection = AKUIosProbeConnection();
	mLastReachabilityTick = SDL_GetTicks64();
	return true;
}

void KivoAppDelegate::ReportIgnoredInfo(const STLString& infoPath, const STLString& why) const {
	// without the identifier the game's data move: old saves would seem gone
	const STLString data = AKUIosAppDataDirectory(mApplication);
	fprintf(stderr, "kivo: %s is ignored: %s%s%s\n", STLString::printable(infoPath.c_str()).c_str(), why.c_str(),
		data.empty() ? "" : "; without its CFBundleIdentifier the game's data folder is ",
		STLString::printable(data.c_str()).c_str());
}

STLString KivoAppDelegate::WindowTitle() const {
	const char* displayName = mApplication.info.String("CFBundleDisplayName");
	if (displayName && *displayName) return displayName;
	const STLString& folder = mApplication.resourceDirectory;
	const size_t slash = folder.rfind('/');
	const STLString name = slash == STLString::npos ? folder : STLString(folder.substr(slash + 1));
	return name.empty() ? STLString("Kivo") : name;
}

void KivoAppDelegate::StartServices() {
	if (!mView.IsHeadless() && mView.Window().Window()) {
		// SDL starts text input with its window: here only an open keyboard takes it
		SDL_StopTextInput();
		SDL_Window* window = mView.Window().Window();
		KIVODialogIOS::SetPresenter([window](const LuaAlertView& alert) {
			// a box without buttons could never be closed, nor the game go on
			if (alert.Buttons().empty()) return KIVODialogIOS::LogUnanswered(alert);
			const std::vector<int> order = alert.DesktopButtonOrder();
			std::vector<std::string> buttons;
			for (int index : order) buttons.push_back(alert.Buttons()[static_cast<size_t>(index)]);
			const int escape = alert.CancelButtonIndex() >= 0 ? static_cast<int>(order.size()) - 1 : -1;
			const int chosen = SDLMessageBox::Show(window, alert.Title(), alert.Message(), buttons, escape);
			// the box's own focus changes are no resignation of the game
			SDL_PumpEvents();
			SDL_FlushEvent(SDL_WINDOWEVENT);
			if (chosen == SDLMessageBox::FAILED) {
				fprintf(stderr, "kivo: the dialog \"%s\" cannot be shown: %s\n",
					STLString::printable(alert.Title().c_str()).c_str(),
					STLString::printable(SDL_GetError()).c_str());
				return static_cast<int>(KIVODialogIOS::NEVER_DISMISSED);
			}
			if (chosen == SDLMessageBox::DISMISSED) return static_cast<int>(KIVODialogIOS::DISMISSED);
			return chosen == SDLMessageBox::CLOSED ? static_cast<int>(KIVODialogIOS::CLOSED)
												   : order[static_cast<size_t>(chosen)];
		});
		mPresentsDialogs = true;
	}
	if (mOptions.location) {
		mView.AttachLocationObserver().Start(AKUIosAppFolderName(mApplication).c_str());
	}
}

void KivoAppDelegate::PublishInfo() {
	const KivoInfoDictionary& info = mApplication.info;
	SetInfoValue("version", info.String("CFBundleShortVersionString"));
	SetInfoValue("buildNumber", info.String("CFBundleVersion"));
	SetInfoValue(kAKUIosCrashReportIDKey, info.String(kAKUIosCrashReportIDKey));
	SetInfoValue("isBeta", info.Bool("isBeta"));
	SetInfoValue("isRelease", info.Bool("isRelease"));
}

void KivoAppDelegate::WillResignActive() {
	if (!mActive || mTerminated) return;
	mActive = false;
	AKUIosHandleSessionEnd();
	mView.Pause(true);
	mView.CancelTouches();
}

void KivoAppDelegate::DidBecomeActive() {
	if (mActive || mTerminated) return;
	mActive = true;
	mView.Pause(false);
}

void KivoAppDelegate::WillTerminate() {
	if (mTerminated) return;
	mTerminated = true;
	// a loss in the loop is said before the ending, one in it after
	NoteDisplayLoss();
	KivoEnding::Steps steps;
	if (!mOptions.screenshot.empty()) steps.screenshot = [this] { return WriteLastFrame(); };
	steps.sessionEnd = true;
	if (!KivoEnding::Run(steps)) mStatus = 1;
	NoteDisplayLoss();
}

void KivoAppDelegate::NoteDisplayLoss() {
	// the run ended as after a close, but not as the user meant it
	if (mDisplayLossNoted || !mView.Window().DisplayLost()) return;
	mDisplayLossNoted = true;
	mStatus = 1;
	fprintf(stderr, "kivo: the connection to the display was lost\n");
}

bool KivoAppDelegate::WriteLastFrame() {
	bool written = true;
	if (mMainFailed) {
		// the frames of a game that failed to start show nothing of it
		fprintf(stderr, "kivo: main.lua failed, so no screenshot was written to %s\n",
			STLString::printable(mOptions.screenshot.c_str()).c_str());
	} else if (mRun.Rendered() && mView.Window().DisplayLost()) {
		fprintf(stderr, "kivo: the display was lost, so no screenshot was written to %s\n",
			STLString::printable(mOptions.screenshot.c_str()).c_str());
	} else if (!mRun.Rendered() || mView.GrabbedFrame() || mView.IsHeadless()) {
		// a run ended before its count: the pbuffer still holds its last frame
		written = mRun.WriteScreenshot(mView.GrabbedFrame());
	} else {
		// a window's last frame is gone with its swap: the scene as it
		// stands is drawn once more, without a step, and read back
		mView.GrabNextFrame();
		mView.DrawView();
		written = mView.GrabbedFrame() && mRun.WriteScreenshot(mView.GrabbedFrame());
	}
	mView.ReleaseGrabbedFrame();
	return written;
}

void KivoAppDelegate::OpenURL(const char* url) {
	if (mTerminated) return;
	AKUIosHandleOpenUrl(url);
}

void KivoAppDelegate::HandleEvent(const SDL_Event& event) {
	switch (event.type) {
	case SDL_QUIT:
		mQuit = true;
		break;
	case SDL_WINDOWEVENT:
		switch (event.window.event) {
		case SDL_WINDOWEVENT_FOCUS_LOST:
			// focus that moves to another window of this process (a web view's
			// too, which SDL does not know) keeps the game active
			if (!SDL_GetKeyboardFocus() && !AKUIosHoldsFocus()) WillResignActive();
			break;
		case SDL_WINDOWEVENT_MINIMIZED:
			WillResignActive();
			break;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
		case SDL_WINDOWEVENT_RESTORED:
			DidBecomeActive();
			break;
		default:
			break;
		}
		break;
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
	case SDL_MOUSEMOTION:
	case SDL_MOUSEWHEEL:
		HandleMouseEvent(event);
		break;
	case SDL_FINGERDOWN:
	case SDL_FINGERMOTION:
	case SDL_FINGERUP: {
		// finger positions come as fractions of the window
		const float pointsWide = static_cast<float>(mView.Width()) / mView.Scale();
		const float pointsHigh = static_cast<float>(mView.Height()) / mView.Scale();
		const uint64_t source = (static_cast<uint64_t>(event.tfinger.touchId) << 32) ^
			static_cast<uint64_t>(event.tfinger.fingerId);
		mView.HandleTouch(source == kMouseSource ? 0 : source, event.type != SDL_FINGERUP,
			event.tfinger.x * pointsWide, event.tfinger.y * pointsHigh);
		break;
	}
	case SDL_TEXTINPUT:
		if (KivoTextField* field = KivoTextField::FirstResponder()) field->InsertText(event.text.text);
		break;
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		HandleKeyEvent(event.key);
		break;
	case SDL_CONTROLLERDEVICEADDED:
		if (!mController) {
			mController = SDL_GameControllerOpen(event.cdevice.which);
			if (mController && SDL_GameControllerHasSensor(mController, SDL_SENSOR_ACCEL)) {
				SDL_GameControllerSetSensorEnabled(mController, SDL_SENSOR_ACCEL, SDL_TRUE);
			}
		}
		break;
	case SDL_CONTROLLERDEVICEREMOVED:
		if (mController &&
			SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(mController)) == event.cdevice.which) {
			SDL_GameControllerClose(mController);
			mController = nullptr;
			mHasLevel = false;
		}
		break;
	case SDL_CONTROLLERSENSORUPDATE:
		// readings between two frames come down to the last of them
		if (event.csensor.sensor == SDL_SENSOR_ACCEL &&
			(!mController ||
				SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(mController)) == event.csensor.which)) {
			LevelFromAcceleration(event.csensor.data, mLevel);
			mHasLevel = true;
		}
		break;
	default:
		break;
	}
}

void KivoAppDelegate::HandleMouseEvent(const SDL_Event& event) {
	switch (event.type) {
	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP: {
		// SDL's mouse events made from touches: the fingers come on their own
		if (event.button.which == SDL_TOUCH_MOUSEID) break;
		const bool down = event.type == SDL_MOUSEBUTTONDOWN;
		const float x = static_cast<float>(event.button.x);
		const float y = static_cast<float>(event.button.y);
		// the button's place reaches the pointer first, where the window had no motion to it before
		mView.HandlePointer(x, y);
		switch (event.button.button) {
		case SDL_BUTTON_LEFT:
			mView.HandleMouseButton(KivoView::MOUSE_LEFT, down);
			mView.HandleTouch(kMouseSource, down, x, y);
			break;
		case SDL_BUTTON_MIDDLE:
			mView.HandleMouseButton(KivoView::MOUSE_MIDDLE, down);
			break;
		case SDL_BUTTON_RIGHT:
			mView.HandleMouseButton(KivoView::MOUSE_RIGHT, down);
			break;
		default:
			break;
		}
		break;
	}
	case SDL_MOUSEMOTION: {
		if (event.motion.which == SDL_TOUCH_MOUSEID) break;
		const float x = static_cast<float>(event.motion.x);
		const float y = static_cast<float>(event.motion.y);
		mView.HandlePointer(x, y);
		if (event.motion.state & SDL_BUTTON_LMASK) mView.HandleTouch(kMouseSource, true, x, y);
		break;
	}
	case SDL_MOUSEWHEEL: {
		if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
		// positive away from the user, whatever the system's natural scrolling turns
		const float turn = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.preciseY : event.wheel.preciseY;
		if (turn != 0.0f) mView.HandleWheel(turn);
		break;
	}
	default:
		break;
	}
}

void KivoAppDelegate::HandleKeyEvent(const SDL_KeyboardEvent& event) {
	KivoTextField* field = KivoTextField::FirstResponder();
	if (field && event.type == SDL_KEYDOWN) {
		const SDL_Keycode key = event.keysym.sym;
		if (key == SDLK_BACKSPACE) {
			field->DeleteBackward();
		} else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
			field->PressReturn();
		}
	}
	// Typing into an open keyboard is no play; a key let go reaches the
	// sensor always, so a key held when the keyboard opened is not held
	// for ever. The system's repeats of a held key are no new presses.
	if ((field && event.type == SDL_KEYDOWN) || event.repeat) return;
	uint32_t code = 0;
	if (KivoView::KeyboardCode(event.keysym.sym, event.keysym.scancode, code)) {
		mView.HandleKey(code, event.type == SDL_KEYDOWN);
	}
}

void KivoAppDelegate::RunLoop() {
	// paused, nothing runs until an event comes, or a tenth of a second for
	// the network and for a signal, which must be taken before its grace ends
	while (RunLoopOnce(100)) {
	}
}

bool KivoAppDelegate::RunLoopOnce(int waitMs) {
	if (mQuit || (mOptions.frames > 0 && mRun.FrameCount() >= mOptions.frames)) return false;
	SDL_Event event;
	if (mView.IsAnimating()) {
		while (SDL_PollEvent(&event)) HandleEvent(event);
	} else if (SDL_WaitEventTimeout(&event, AKUIosShowsWindows() ? std::min(waitMs, kWindowsWaitMs) : waitMs)) {
		HandleEvent(event);
		while (SDL_PollEvent(&event)) HandleEvent(event);
	}
	// SIGINT or SIGTERM: quit, as closing the window quits
	if (KivoSignals::TakeQuitRequest()) mQuit = true;
	// a window another client destroyed: quit, as closing it quits
	if (mView.Window().Lost()) mQuit = true;
	PollReachability();
	PlatformMainQueue::RunPending();
	// paused too: a web view's page draws and answers, the location service reports
	AKUIosTurnMainContext();
	// focus between a web view's window and another application's, which SDL does not see
	if (AKUIosTookFocus()) DidBecomeActive();
	if (AKUIosLostFocus() && !SDL_GetKeyboardFocus() && !AKUIosHoldsFocus()) WillResignActive();
	// the services' turn: typing reported, a waiting dialog shown
	if (!mQuit) AKUIosUpdateServices();
	if (!mQuit && mView.IsAnimating()) {
		RunFrame();
		Pace();
	}
	return !mQuit && !(mOptions.frames > 0 && mRun.FrameCount() >= mOptions.frames);
}

void KivoAppDelegate::RunFrame() {
	mFrameStartCounter = SDL_GetPerformanceCounter();
	// only the frame the screenshot takes is read back: the last one counted
	if (!mOptions.screenshot.empty() && mRun.FrameCount() + 1 == mOptions.frames) mView.GrabNextFrame();
	mRun.RunFrame(mView, [this] { SampleAccelerometer(); });
}

void KivoAppDelegate::PollReachability() {
	const uint64_t now = SDL_GetTicks64();
	if (now - mLastReachabilityTick < 1000) return;
	mLastReachabilityTick = now;
	const int status = AKUIosProbeConnection();
	if (status == mConnection) return;
	mConnection = status;
	AKUIosHandleNetworkChange(status);
}

void KivoAppDelegate::SampleAccelerometer() {
	// the latest reading, once per frame, as the device's accelerometer reports
	if (mHasLevel) mView.HandleAcceleration(mLevel[0], mLevel[1], mLevel[2]);
}

void KivoAppDelegate::LevelFromAcceleration(const float acceleration[3], float level[3]) {
	for (int i = 0; i < 3; ++i) level[i] = acceleration[i] / SDL_STANDARD_GRAVITY;
}

void KivoAppDelegate::Pace() {
	// stepped runs and counted headless runs go as fast as they can
	if (mOptions.step > 0.0 || (mOptions.headless && mOptions.frames > 0)) return;
	// where the swap waited for the refresh the period has passed already;
	// where it does not wait (a virtual display), the loop sleeps the rest
	const int rate = mView.IsHeadless() ? 60 : mView.Window().RefreshRate();
	const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
	const double sinceStart = static_cast<double>(SDL_GetPerformanceCounter() - mFrameStartCounter) / frequency;
	const double period = 1.0 / rate;
	if (sinceStart < period) SDL_Delay(static_cast<Uint32>((period - sinceStart) * 1000.0));
}
