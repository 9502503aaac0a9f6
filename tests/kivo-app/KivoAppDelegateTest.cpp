/*
 * Runs KivoAppDelegate without a window and checks what the Lua game and the host observe. A test
 * sets mOptions and main.lua, calls Launch, which runs the script and the first frame, then queues
 * SDL events that RunLoopOnce delivers. The game's callbacks append words to log.txt, and
 * comparing the whole log checks the order of events as well as their number. SDL, the environment
 * and the audio output setting belong to the process, so they are set before the launch that
 * depends on them.
 */
#include "kivo-app/KivoAppDelegate.h"

#include "FakeGeoClue.h"
#include "KivoAppFixtures.h"
#include "kivo-audio/KIVOFmodStudio.h"
#include "kivo-core/AKUCore.h"
#include "kivo-iphone/KIVOMoviePlayerIOS.h"
#include "platform/audio/AudioSystem.h"

#include <SDL.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// What GLib's type system, its D-Bus connections and GStreamer's registry keep
// for the process (the movie and location tests start them).
extern "C" const char* __lsan_default_suppressions() {
	// LeakSanitizer looks this function up by name, hence the C linkage. Each line silences leaks
	// whose stack passes through the named library.
	return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libgstreamer-1.0.so\n";
}

namespace {

// The game writes what its listeners saw into log.txt in its folder, which
// outlives its context.
const std::string kRecord = R"(
function record(text)
	local log = io.open("log.txt", "a")
	log:write(text, " ")
	log:close()
end
)";
// Joined at start-up from kRecord, which must stay defined above it, since globals of one file are
// initialised in order. "end@" carries the frame count, so the log also shows when a session
// ended.
const std::string kGame = kRecord + R"(
record("main")
KIVOApp.setListener(KIVOApp.SESSION_END, function() record("end@" .. KIVOSim.getElapsedFrames()) end)
KIVOApp.setListener(KIVOApp.APP_OPENED_FROM_URL, function(url) record("url:" .. url) end)
function onFinish() record("finish") end
)";

// SDL_PushEvent returns 1 only if the event was queued; 0 means that a filter dropped it. The
// assertion leaves this helper only, so a test goes on after a failed push.
void PushEvent(Uint32 type, Uint8 windowEvent = 0) {
	SDL_Event event;
	SDL_zero(event);
	event.type = type;
	event.window.event = windowEvent;
	ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// A game launched headless on SDL's events, stepping a frozen clock.
class KivoAppDelegateTest : public ::testing::Test {
protected:
	// Starts SDL's event queue without video. Tests that need another script overwrite main.lua
	// before they launch.
	void SetUp() override {
		ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
		mFolder.Write("main.lua", kGame);
		mOptions.headless = true;
		mOptions.step = 0.1;
		mOptions.width = 64;
		mOptions.height = 32;
	}
	void TearDown() override {
		// The delegate goes while SDL is still up; the other way round it would be torn down on a
		// closed SDL.
		mDelegate.reset();
		SDL_Quit();
	}

	void Launch() {
		// the process begins as Main begins it, but for the signal handlers,
		// which stay the test program's own
		AKUInitProcess();
		// The script runs inside DidFinishLaunching, so options and main.lua have to be final
		// before Launch is called.
		mDelegate.reset(new KivoAppDelegate(mOptions));
		char program[] = "kivo";
		// A copy, because argv wants writable characters and c_str() gives const ones.
		std::string folder = mFolder.Path();
		char* argv[] = {program, &folder[0], nullptr};
		ASSERT_TRUE(mDelegate->DidFinishLaunching(folder.c_str(), 2, argv, 1));
	}

	// Reads the file afresh at each call. A log that doesn't exist yet gives an empty string,
	// which the polling loop of the location test relies on.
	std::string Log() const {
		std::ifstream file(mFolder.Path() + "/log.txt");
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}

	GameFolder mFolder;
	KivoHostOptions mOptions;
	std::unique_ptr<KivoAppDelegate> mDelegate;
};

// HostState is a plain function for Lua and cannot capture the fixture, so the delegate reaches it
// through this pointer. Null reads as link=off.
KivoAppDelegate* gDelegate = nullptr;

// what the host has suspended at the moment a script asks
int HostState(lua_State* L) {
	const AudioSystem* audio = KIVOFmodStudio::Get()->GetSoundSys();
	lua_pushfstring(L, "audio=%s,link=%s", audio ? (audio->IsMixerSuspended() ? "off" : "on") : "none",
		gDelegate && gDelegate->View().IsAnimating() ? "on" : "off");
	// The number of results on the Lua stack.
	return 1;
}

// the game of the input and service tests: each reading it is told, in order
const std::string kSensingGame = kRecord + R"(
KIVOInputMgr.device.level:setCallback(function(x, y, z) record(("level:%g,%g,%g"):format(x, y, z)) end)
KIVOInputMgr.device.location:setCallback(function(lon, lat, hAcc, alt, vAcc, speed)
	record(("location:%g,%g,%g,%g,%g,%g"):format(lon, lat, hAcc, alt, vAcc, speed))
end)
KIVOKeyboardIOS.setListener(KIVOKeyboardIOS.EVENT_INPUT, function(start, length, text)
	record(("input:%d,%d,%s"):format(start, length, text))
end)
KIVOKeyboardIOS.setListener(KIVOKeyboardIOS.EVENT_RETURN, function() record("return:" .. KIVOKeyboardIOS.getText()) end)
)";

// SDL reports acceleration in metres per second squared, so callers pass multiples of
// SDL_STANDARD_GRAVITY.
void PushSensorReading(float x, float y, float z) {
	SDL_Event event;
	SDL_zero(event);
	event.type = SDL_CONTROLLERSENSORUPDATE;
	event.csensor.sensor = SDL_SENSOR_ACCEL;
	event.csensor.data[0] = x;
	event.csensor.data[1] = y;
	event.csensor.data[2] = z;
	ASSERT_EQ(SDL_PushEvent(&event), 1);
}

} // namespace

// The URL can only be logged because it is delivered after main.lua has set its listener. The
// launch itself accounts for the single frame, hence end@1.
TEST_F(KivoAppDelegateTest, LaunchEndsActiveAfterOneFrameAndTheOpenedUrl) {
	mOptions.openUrl = "kivo://level/3";
	Launch();
	EXPECT_TRUE(mDelegate->IsActive());
	EXPECT_TRUE(mDelegate->View().IsAnimating());
	EXPECT_EQ(mDelegate->FrameCount(), 1u);
	EXPECT_EQ(Log(), "main url:kivo://level/3 ");
	mDelegate->WillTerminate();
	EXPECT_EQ(Log(), "main url:kivo://level/3 end@1 finish ");
}

TEST_F(KivoAppDelegateTest, FocusLostEndsTheSessionOnceAndStopsFramesUntilFocusReturns) {
	Launch();
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_EQ(mDelegate->FrameCount(), 2u);

	// Three events that each mean leaving, but the log below shows a single end@2.
	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	// A second turn while inactive, to show that the loop keeps going without drawing: the count
	// stays at 2.
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_FALSE(mDelegate->IsActive());
	EXPECT_EQ(mDelegate->FrameCount(), 2u);
	EXPECT_EQ(Log(), "main end@2 ");

	// restored and focused again: one display link, one frame per turn
	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_TRUE(mDelegate->IsActive());
	EXPECT_EQ(mDelegate->FrameCount(), 3u);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_EQ(mDelegate->FrameCount(), 4u);

	// Quitting makes the turn return false and draw nothing, so the count stays at 4.
	PushEvent(SDL_QUIT);
	EXPECT_FALSE(mDelegate->RunLoopOnce(0));
	EXPECT_TRUE(mDelegate->QuitRequested());
	EXPECT_EQ(mDelegate->FrameCount(), 4u);
	// Regaining focus began a new session, so there is a second one to end here, at frame 4.
	mDelegate->WillTerminate();
	EXPECT_EQ(Log(), "main end@2 end@4 finish ");
}

TEST_F(KivoAppDelegateTest, GLibsMainContextTurnsInEveryLoopTurnWhilePausedToo) {
	Launch();
	mDelegate->WillResignActive();
	ASSERT_FALSE(mDelegate->View().IsAnimating());
	// what a web view's window and page are made of: work on GLib's default context
	int ran = 0;
	g_idle_add(
		[](gpointer data) {
			++*static_cast<int*>(data);
			// The source removes itself after one call, so ran stays at 1 even if the context is
			// turned several times in one loop turn.
			return G_SOURCE_REMOVE;
		},
		&ran);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_EQ(ran, 1);
	// Only the launch frame: the turn served GLib but drew nothing.
	EXPECT_EQ(mDelegate->FrameCount(), 1u);
}

TEST_F(KivoAppDelegateTest, CountedRunsEndAfterTheirFrames) {
	// The launch frame counts towards the limit, so RunLoop adds two more.
	mOptions.frames = 3;
	Launch();
	mDelegate->RunLoop();
	EXPECT_EQ(mDelegate->FrameCount(), 3u);
	mDelegate->WillTerminate();
	// handed over after the service is gone: nothing happens, nothing breaks
	mDelegate->OpenURL("kivo://late");
	// Calls the AKU functions directly, past the delegate, so their own handling of the ended
	// service is tested too.
	AKUIosHandleOpenUrl("kivo://late");
	AKUIosHandleSessionEnd();
	EXPECT_EQ(Log(), "main end@3 finish ");
	EXPECT_EQ(mDelegate->Status(), 0);
}

TEST_F(KivoAppDelegateTest, AFailingMainStillRunsItsFramesAndFailsTheRun) {
	// The error comes last in the script, after "main" is recorded and the listeners are set. That
	// is why the session end and onFinish still show in the log, while Status() turns to 1.
	mFolder.Write("main.lua", std::string(kGame) + "error('broken')\n");
	mOptions.frames = 2;
	Launch();
	mDelegate->RunLoop();
	mDelegate->WillTerminate();
	EXPECT_EQ(Log(), "main end@2 finish ");
	EXPECT_EQ(mDelegate->Status(), 1);
}

TEST_F(KivoAppDelegateTest, ResigningEndsTheSessionThenSuspendsSimulationThenAudioAndWakesInReverse) {
	// The second SESSION_END listener replaces the one from kGame, so the log has "end:" entries
	// and no "end@". hostState is looked up when a listener runs, which allows it to be registered
	// after the launch.
	mFolder.Write("main.lua", std::string(kGame) + R"(
		KIVOFmodStudio.init()
		KIVOApp.setListener(KIVOApp.SESSION_END, function() record("end:" .. hostState()) end)
		KIVOSim.setListener(KIVOSim.EVENT_PAUSE, function() record("pause:" .. hostState()) end)
		KIVOSim.setListener(KIVOSim.EVENT_RESUME, function() record("resume:" .. hostState()) end)
	)");
	// a mixer without a device, so there is one to suspend
	AudioSystem::SetNullOutput(true);
	Launch();
	// Makes sure that no listener has fired yet, as hostState does not exist until the
	// registration below.
	ASSERT_EQ(Log(), "main ");
	gDelegate = mDelegate.get();
	lua_register(AKUCurrentLuaState(), "hostState", HostState);

	mDelegate->WillResignActive();
	// the session ends first, then the simulation pauses while audio and the link still run
	EXPECT_EQ(Log(), "main end:audio=on,link=on pause:audio=on,link=on ");
	// Both are off by now although the pause listener still saw them on, so they were switched off
	// after it ran.
	EXPECT_TRUE(KIVOFmodStudio::Get()->GetSoundSys()->IsMixerSuspended());
	EXPECT_FALSE(mDelegate->View().IsAnimating());

	mDelegate->DidBecomeActive();
	// the display link runs again before the simulation and then the audio wake
	EXPECT_EQ(Log(), "main end:audio=on,link=on pause:audio=on,link=on resume:audio=off,link=on ");
	EXPECT_FALSE(KIVOFmodStudio::Get()->GetSoundSys()->IsMixerSuspended());
	EXPECT_TRUE(mDelegate->View().IsAnimating());
	// Cleared before TearDown destroys the delegate, so the pointer never outlives it.
	gDelegate = nullptr;
}

TEST_F(KivoAppDelegateTest, APlayingMoviePausesWithTheGameAndPlaysOnWhenItResumes) {
	// Five frames at one per second make a clip of about five seconds, long enough not to run out
	// while the test pauses and resumes it. The tool and its Theora and Ogg plugins must be
	// installed, or the assertion below stops the test.
	const std::string movie = "gst-launch-1.0 -q videotestsrc num-buffers=5 ! video/x-raw,width=16,height=12,framerate=1/1 "
		"! theoraenc ! oggmux ! filesink location='" + mFolder.Path() + "/clip.ogv'";
	ASSERT_EQ(system(movie.c_str()), 0);
	mFolder.Write("main.lua", kGame + "KIVOMoviePlayerIOS.init('clip.ogv') KIVOMoviePlayerIOS.play()\n");
	// Set before Launch, because the script starts the movie while it loads.
	AudioSystem::SetNullOutput(true);
	Launch();
	KIVOMoviePlayerIOS* player = KIVOMoviePlayerIOS::Find();
	ASSERT_TRUE(player && player->IsPlaying());

	mDelegate->WillResignActive();
	EXPECT_FALSE(player->IsPlaying());
	mDelegate->DidBecomeActive();
	EXPECT_TRUE(player->IsPlaying());

	// paused by the script, it stays paused when the game resumes
	player->Pause();
	mDelegate->WillResignActive();
	mDelegate->DidBecomeActive();
	EXPECT_FALSE(player->IsPlaying());
}

TEST_F(KivoAppDelegateTest, ControllerReadingsBecomeOneLevelEventPerFrameInG) {
	mFolder.Write("main.lua", kSensingGame);
	Launch();
	const float g = SDL_STANDARD_GRAVITY;
	PushSensorReading(g, 0.0f, 0.0f);
	// Replaces the reading of 1, 0, 0 queued before it: only the latest one of a turn is reported.
	// Divided by g it becomes 0.5, 1, -1.
	PushSensorReading(0.5f * g, g, -g);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	// No new reading arrives for this frame, yet the last one is reported again, so a script gets
	// one level event per frame.
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_EQ(Log(), "level:0.5,1,-1 level:0.5,1,-1 ");

	float level[3];
	const float acceleration[3] = {2.0f * g, -g, 0.0f};
	// The same conversion without the event loop; 2 g along x gives 2.
	KivoAppDelegate::LevelFromAcceleration(acceleration, level);
	EXPECT_FLOAT_EQ(level[0], 2.0f);
	EXPECT_FLOAT_EQ(level[1], -1.0f);
	EXPECT_FLOAT_EQ(level[2], 0.0f);
}

TEST_F(KivoAppDelegateTest, TypingReachesTheOpenKeyboardOnly) {
	mFolder.Write("main.lua", kSensingGame);
	Launch();
	auto type = [](const char* text) {
		SDL_Event event;
		SDL_zero(event);
		event.type = SDL_TEXTINPUT;
		// The event was zeroed and the last byte is left alone, so the text stays terminated even
		// when it is cut.
		strncpy(event.text.text, text, sizeof(event.text.text) - 1);
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	};
	auto press = [](SDL_Keycode key) {
		SDL_Event event;
		SDL_zero(event);
		event.type = SDL_KEYDOWN;
		event.key.keysym.sym = key;
		ASSERT_EQ(SDL_PushEvent(&event), 1);
	};
	// No keyboard is open yet, so this leaves no trace in the log.
	type("x");
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	// Opens with the text "a", so the first typed character goes in at position 1.
	ASSERT_EQ(luaL_dostring(AKUCurrentLuaState(), "KIVOKeyboardIOS.showKeyboard('a')"), 0);
	type("b");
	type("c");
	// Logged as input:2,1 with an empty text: one character at position 2 is replaced by nothing,
	// which turns "abc" back into "ab".
	press(SDLK_BACKSPACE);
	press(SDLK_KP_ENTER);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	// Enter has closed the keyboard, so this is dropped like the "x" at the start.
	type("late");
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	// The return comes before the input events of the same turn, but its text "ab" already
	// includes all their edits.
	EXPECT_EQ(Log(), "return:ab input:1,0,b input:2,0,c input:2,1, ");
}

// the desktop game: every key, pointer, button, wheel and touch event, in order
const std::string kDesktopGame = kRecord + R"(
local d = KIVOInputMgr.device
d.keyboard:setCallback(function(key, down) record(("key:%d,%s"):format(key, tostring(down))) end)
d.pointer:setCallback(function(x, y) record(("pointer:%d,%d"):format(x, y)) end)
for _, name in ipairs { "mouseLeft", "mouseMiddle", "mouseRight" } do
	d[name]:setCallback(function(down) record(name .. ":" .. tostring(down)) end)
end
d.wheel:setCallback(function(delta) record(("wheel:%g"):format(delta)) end)
d.touch:setCallback(function(kind, slot, x, y) record(("touch:%d,%g,%g"):format(kind, x, y)) end)
)";

void PushKey(Uint32 type, SDL_Keycode key, SDL_Scancode scancode, Uint8 repeat = 0) {
	SDL_Event event;
	SDL_zero(event);
	event.type = type;
	event.key.keysym.sym = key;
	event.key.keysym.scancode = scancode;
	event.key.repeat = repeat;
	ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushMouse(Uint32 type, int x, int y, Uint8 button, Uint32 state = 0, Uint32 which = 0) {
	SDL_Event event;
	SDL_zero(event);
	event.type = type;
	// Motion and button events lay out their fields differently inside SDL's union, so each kind
	// fills its own member. Motion ignores button, and button events ignore state.
	if (type == SDL_MOUSEMOTION) {
		event.motion.which = which;
		event.motion.x = x;
		event.motion.y = y;
		event.motion.state = state;
	} else {
		event.button.which = which;
		event.button.button = button;
		event.button.x = x;
		event.button.y = y;
	}
	ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushWheel(float turn, Uint32 direction) {
	SDL_Event event;
	SDL_zero(event);
	event.type = SDL_MOUSEWHEEL;
	// The whole-number field loses the fraction: 1.5 becomes 1. The expected log says 1.5, so the
	// host has to use preciseY.
	event.wheel.preciseY = turn;
	event.wheel.y = static_cast<Sint32>(turn);
	event.wheel.direction = direction;
	ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST_F(KivoAppDelegateTest, KeysAndTheMouseReachTheirSensorsAndTheLeftButtonTouches) {
	mFolder.Write("main.lua", kDesktopGame);
	Launch();
	// Logged as 336: a key without a character is reported as its scancode plus 256, here 80 +
	// 256. The letter a keeps its keycode 97.
	PushKey(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
	// the system's repeat of a held key is no new press
	PushKey(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, 1);
	PushKey(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT);
	PushKey(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
	// motion without a button moves the pointer only
	PushMouse(SDL_MOUSEMOTION, 10, 5, 0);
	// The press is at a new place, so the pointer callback comes first, then the button, then
	// touch kind 0. The drag gives kind 1 and the release kind 2.
	PushMouse(SDL_MOUSEBUTTONDOWN, 11, 6, SDL_BUTTON_LEFT);
	PushMouse(SDL_MOUSEMOTION, 12, 7, 0, SDL_BUTTON_LMASK);
	PushMouse(SDL_MOUSEBUTTONUP, 12, 7, SDL_BUTTON_LEFT);
	// Moves the pointer and reports its button but starts no touch; only the left button does
	// that.
	PushMouse(SDL_MOUSEBUTTONDOWN, 3, 4, SDL_BUTTON_RIGHT);
	// A release without a press before it is still passed on.
	PushMouse(SDL_MOUSEBUTTONUP, 3, 4, SDL_BUTTON_MIDDLE);
	// a finger's mouse events: the finger speaks for itself
	PushMouse(SDL_MOUSEMOTION, 30, 30, 0, 0, SDL_TOUCH_MOUSEID);
	PushMouse(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_LEFT, 0, SDL_TOUCH_MOUSEID);
	PushWheel(1.5f, SDL_MOUSEWHEEL_NORMAL);
	// A flipped wheel has its sign turned round, so 2 is logged as -2.
	PushWheel(2.0f, SDL_MOUSEWHEEL_FLIPPED);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	// a button at the pointer's place calls no pointer callback, as --button does not
	EXPECT_EQ(Log(), "key:336,true key:336,false key:97,true pointer:10,5 pointer:11,6 mouseLeft:true touch:0,11,6 "
					 "pointer:12,7 touch:1,12,7 mouseLeft:false touch:2,12,7 pointer:3,4 mouseRight:true "
					 "mouseMiddle:false wheel:1.5 wheel:-2 ");
}

TEST_F(KivoAppDelegateTest, AnOpenKeyboardTakesKeyPressesButNotTheirRelease) {
	mFolder.Write("main.lua", kDesktopGame);
	Launch();
	// Pressed while no keyboard is open, so the game holds this key as down.
	PushKey(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	ASSERT_EQ(luaL_dostring(AKUCurrentLuaState(), "KIVOKeyboardIOS.showKeyboard('')"), 0);
	// Goes to the open keyboard, so the key sensor hears nothing of it.
	PushKey(SDL_KEYDOWN, SDLK_c, SDL_SCANCODE_C);
	// The release still has to reach the game, or it would go on believing that b is held.
	PushKey(SDL_KEYUP, SDLK_b, SDL_SCANCODE_B);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_EQ(Log(), "key:98,true key:98,false ");
}

TEST_F(KivoAppDelegateTest, LocationFixesOfTheOptionReachTheLocationSensorWithTheirSpeed) {
	mFolder.Write("main.lua", kSensingGame);
	// Each fix is frame, latitude, longitude, altitude and accuracy, while the callback gets
	// longitude first and the accuracy twice, for horizontal and vertical. The place is the same
	// in both, so the speed is 0 even though the altitude rises by 20.
	mOptions.locationFixes = {{2, 48.0, 11.0, 500.0, 10.0}, {3, 48.0, 11.0, 520.0, 4.0}};
	Launch();
	// The launch drew frame 1, so these turns draw frames 2 to 4 and pass both fixes.
	for (int i = 0; i < 3; ++i) ASSERT_TRUE(mDelegate->RunLoopOnce(0));
	EXPECT_EQ(Log(), "location:11,48,10,500,10,0 location:11,48,4,520,4,0 ");
}

TEST_F(KivoAppDelegateTest, TheLocationServiceFeedsTheLocationSensor) {
	// Comes before Launch because its constructor redirects the system bus address.
	FakeGeoClue service(52.5, 13.25, 34.0, 20.0);
	ASSERT_TRUE(service.IsUp());
	mFolder.Write("main.lua", kSensingGame);
	mOptions.location = true;
	Launch();
	// The answers travel over a real bus and take an unknown number of turns. Each turn also runs
	// GLib's context, on which the fake service replies. The limit is 500 turns of 10 ms, about
	// five seconds.
	for (int turn = 0; turn < 500 && Log().find("location:") == std::string::npos; ++turn) {
		ASSERT_TRUE(mDelegate->RunLoopOnce(0));
		SDL_Delay(10);
	}
	EXPECT_EQ(Log(), "location:13.25,52.5,20,34,20,0 ");
	EXPECT_TRUE(service.Started());
	EXPECT_NE(std::string(service.DesktopId()), "");
	// The service is a local and would die at the end of this body, before TearDown. Resetting
	// here lets the client go while its bus still runs.
	mDelegate.reset();
}

TEST_F(KivoAppDelegateTest, AMissingLocationServiceSaysWhatIsMissingAndHowToGoWithoutIt) {
	// Overwrites whatever address an earlier test left behind with one where nothing listens.
	setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
	mOptions.location = true;
	// standard error into a file the test reads as the loop turns
	const std::string errors = mFolder.Path() + "/stderr.txt";
	// Pushes out text written earlier, so it doesn't end up in the captured file.
	fflush(stderr);
	const int saved = dup(2);
	const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	// Checked before descriptor 2 is replaced, so a failure here is still printed on the real
	// standard error.
	ASSERT_GE(file, 0);
	dup2(file, 2);
	close(file);
	Launch();
	std::string text;
	// The message ends with a newline, so its arrival marks the text as complete.
	for (int turn = 0; turn < 500 && text.find('\n') == std::string::npos; ++turn) {
		ASSERT_TRUE(mDelegate->RunLoopOnce(0));
		SDL_Delay(10);
		fflush(stderr);
		std::ifstream read(errors);
		text.assign(std::istreambuf_iterator<char>(read), std::istreambuf_iterator<char>());
	}
	// Restored before the expectations, so that later output goes to the real standard error
	// again.
	dup2(saved, 2);
	close(saved);
	mDelegate.reset();
	// rfind with position 0 tests for a prefix. The reason in parentheses is left open, and only
	// the text before and after it is checked.
	EXPECT_EQ(text.rfind("kivo: no location service: GeoClue2 or the system bus is missing (", 0), 0u) << text;
	EXPECT_NE(text.find("; --location-fix FRAME:LAT:LON:ALT:ACC feeds the location sensor without it\n"), std::string::npos)
		<< text;
}
