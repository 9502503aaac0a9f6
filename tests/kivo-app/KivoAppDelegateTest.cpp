#include "kivo-app/KivoAppDelegate.h"

#include "KivoAppFixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The game writes what its listeners saw into log.txt in its folder, which
// outlives its context.
const char* const kGame = R"(
function record(text)
	local log = io.open("log.txt", "a")
	log:write(text, " ")
	log:close()
end
record("main")
KIVOApp.setListener(KIVOApp.SESSION_END, function() record("end@" .. KIVOSim.getElapsedFrames()) end)
KIVOApp.setListener(KIVOApp.APP_OPENED_FROM_URL, function(url) record("url:" .. url) end)
function onFinish() record("finish") end
)";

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
	void SetUp() override {
		ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
		mFolder.Write("main.lua", kGame);
		mOptions.headless = true;
		mOptions.step = 0.1;
		mOptions.width = 64;
		mOptions.height = 32;
	}
	void TearDown() override {
		mDelegate.reset();
		SDL_Quit();
	}

	void Launch() {
		mDelegate.reset(new KivoAppDelegate(mOptions));
		char program[] = "kivo";
		std::string folder = mFolder.Path();
		char* argv[] = {program, &folder[0], nullptr};
		ASSERT_TRUE(mDelegate->DidFinishLaunching(folder.c_str(), 2, argv, 1));
	}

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

} // namespace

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

	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
	PushEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
	ASSERT_TRUE(mDelegate->RunLoopOnce(0));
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

	PushEvent(SDL_QUIT);
	EXPECT_FALSE(mDelegate->RunLoopOnce(0));
	EXPECT_TRUE(mDelegate->QuitRequested());
	EXPECT_EQ(mDelegate->FrameCount(), 4u);
	mDelegate->WillTerminate();
	EXPECT_EQ(Log(), "main end@2 end@4 finish ");
}

TEST_F(KivoAppDelegateTest, CountedRunsEndAfterTheirFrames) {
	mOptions.frames = 3;
	Launch();
	mDelegate->RunLoop();
	EXPECT_EQ(mDelegate->FrameCount(), 3u);
	mDelegate->WillTerminate();
	// handed over after the service is gone: nothing happens, nothing breaks
	mDelegate->OpenURL("kivo://late");
	AKUIosHandleOpenUrl("kivo://late");
	AKUIosHandleSessionEnd();
	EXPECT_EQ(Log(), "main end@3 finish ");
	EXPECT_EQ(mDelegate->Status(), 0);
}

TEST_F(KivoAppDelegateTest, AFailingMainStillRunsItsFramesAndFailsTheRun) {
	mFolder.Write("main.lua", std::string(kGame) + "error('broken')\n");
	mOptions.frames = 2;
	Launch();
	mDelegate->RunLoop();
	mDelegate->WillTerminate();
	EXPECT_EQ(Log(), "main end@2 finish ");
	EXPECT_EQ(mDelegate->Status(), 1);
}
