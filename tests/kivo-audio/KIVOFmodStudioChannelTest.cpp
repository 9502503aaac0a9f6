/*
 * Drives a sound channel from Lua and checks the samples that the mixer produces. The fixture
 * writes two half-second sounds, a constant level of 0.5 and a 1000 Hz tone with a peak of 0.8,
 * and loads both as effects. Scripts change the channel, then Pull mixes a stretch of output,
 * which also moves playback on; Step advances the actions that fade the volume. With the constant
 * level, one sample is enough to read the gain or the number of plays sounding together.
 */
#include "AudioTestContext.h"

#include "kivo-audio/KIVOFmodStudioChannel.h"
#include "platform/audio/SoundFixtures.h"
#include "qx-util/FileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class KIVOFmodStudioChannelTest : public testing::Test {
protected:
	void SetUp() override {
		mLevel = mDir.Write("level.wav", EncodeSound(kWavFloat48kMono, std::vector<float>(24000, 0.5f)));
		mTone = mDir.Write("tone.wav", EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 0.5, 48000)));
		Lua("KIVOFmodStudio.init(16)"
			"level = KIVOFmodStudioSound.new() level:loadSFX('" + mLevel + "')"
			"tone = KIVOFmodStudioSound.new() tone:loadSFX('" + mTone + "')"
			"channel = KIVOFmodStudioChannel.new()");
	}

	std::string Lua(const std::string& script) { return mContext.RunCaptured(script); }

	// The left sample of the next frame. Each call consumes about a millisecond of playback, so it
	// is not a passive read.
	static float First() { return AudioTestContext::Pull(0.001)[0]; }

	TempDir mDir;
	// Declared after mDir, so the context is torn down while mDir still exists.
	AudioTestContext mContext;
	std::string mLevel;
	std::string mTone;
};

// Volume 0.5 on the 0.8 tone leaves a left peak of 0.4, and full left pan leaves the right side at
// exactly 0. At pitch 2 the tone runs at 2000 Hz, which is 200 rising crossings in 0.1 s. The
// volume set earlier survives the stop.
TEST_F(KIVOFmodStudioChannelTest, StoredValuesApplyToEveryPlayBeforeItSounds) {
	EXPECT_EQ("1\t1\t0\n", Lua("print(channel:getVolume(), channel:getPitch(), channel:getPan())"));
	Lua("channel:setVolume(0.5) channel:setPan(-1) channel:play(tone)");
	const std::vector<float> out = AudioTestContext::Pull(0.2);
	EXPECT_NEAR(0.4f, PeakOf(out, 2, 0), 1e-4f);
	EXPECT_EQ(0.0f, PeakOf(out, 2, 1));
	Lua("channel:stop() channel:setPitch(2) channel:setPan(0) channel:play(tone)");
	EXPECT_NEAR(200.0, static_cast<double>(RisingZeroCrossings(AudioTestContext::Pull(0.1), 2, 0)), 2.0);
	EXPECT_EQ("0.5\t2\t0\n", Lua("print(channel:getVolume(), channel:getPitch(), channel:getPan())"));
}

TEST_F(KIVOFmodStudioChannelTest, PausedBeforePlayStaysSilentUntilUnpaused) {
	Lua("channel:setPaused(true) channel:play(level)");
	EXPECT_EQ(0.0f, First());
	EXPECT_EQ("true\n", Lua("print(channel:isPlaying())"));
	Lua("channel:setPaused(false)");
	EXPECT_EQ(0.5f, First());
}

// A count of 2 means two repeats after the first pass, so three times 24,000 frames, or 1.5 s of
// the 2 s pulled. The last play has a count of 0 but is still going after 5 s, because looping was
// set before it.
TEST_F(KIVOFmodStudioChannelTest, LoopingAndLoopCounts) {
	Lua("channel:play(level, 2)");
	EXPECT_EQ(3u * 24000u, SoundingFrames(AudioTestContext::Pull(2.0)));
	// looping wins over the count, and takes effect at the next play only
	Lua("channel:play(level, 0) channel:setLooping(true)");
	EXPECT_EQ(24000u, SoundingFrames(AudioTestContext::Pull(1.0)));
	Lua("channel:play(level, 0)");
	AudioTestContext::Pull(5.0);
	EXPECT_EQ("true\n", Lua("print(channel:isPlaying())"));
}

// A second play normally replaces the first, so the level stays at 0.5 instead of doubling. When
// reusable, the earlier play goes on and the two add up to 1.0. Stop then ends the latest play
// only and leaves 0.5.
TEST_F(KIVOFmodStudioChannelTest, OnlyAReusableChannelLeavesItsEarlierPlaySounding) {
	Lua("channel:play(level) channel:play(level)");
	EXPECT_EQ(0.5f, First());
	Lua("channel:setReusable(true) channel:play(level)");
	EXPECT_EQ(1.0f, First());
	Lua("channel:stop()");
	EXPECT_EQ(0.5f, First());
}

TEST_F(KIVOFmodStudioChannelTest, SeekVolumeFadesToItsTargetOverItsLength) {
	Lua("channel:setLooping(true) channel:play(level) driver = channel:seekVolume(0, 1)");
	EXPECT_EQ("KIVOEaseDriver\n", Lua("print(driver:getClassName())"));
	// a new action starts on the first update
	AudioTestContext::Step(0.0f);
	AudioTestContext::Step(0.5f);
	EXPECT_EQ("0.5\n", Lua("print(string.format('%.3g', channel:getVolume()))"));
	EXPECT_NEAR(0.25f, First(), 1e-3f);
	// Six steps of 0.1 go past the remaining half second, so rounding in the sum cannot leave the
	// fade short of its target.
	for (int i = 0; i < 6; ++i) AudioTestContext::Step(0.1f);
	EXPECT_EQ("0\n", Lua("print(channel:getVolume())"));
	EXPECT_EQ(0.0f, First());
	// moveVolume takes a change and not a target: halfway through, -0.5 has brought 1 down to
	// 0.75. Stopping the driver freezes it there, and 0.75 * 0.5 is the 0.375 heard.
	Lua("channel:setVolume(1) driver = channel:moveVolume(-0.5, 1, KIVOEaseType.LINEAR)");
	AudioTestContext::Step(0.0f);
	AudioTestContext::Step(0.5f);
	Lua("driver:stop()");
	AudioTestContext::Step(0.5f);
	EXPECT_EQ("0.75\n", Lua("print(channel:getVolume())"));
	EXPECT_EQ(0.375f, First());
}

TEST_F(KIVOFmodStudioChannelTest, AttributesSetAndReadTheStoredValues) {
	Lua("channel:play(level, -1) channel:setAttr(KIVOFmodStudioChannel.ATTR_VOLUME, 0.5)");
	EXPECT_EQ(0.25f, First());
	EXPECT_EQ("0.5\t1\n", Lua("print(channel:getAttr(KIVOFmodStudioChannel.ATTR_VOLUME), channel:getAttr(KIVOFmodStudioChannel.ATTR_PITCH))"));
	EXPECT_EQ("true\n", Lua("print(KIVOFmodStudioChannel.ATTR_PAN - KIVOFmodStudioChannel.ATTR_VOLUME == 2)"));
}

// The channel stores each bad value, but the mixer refuses it and keeps its last good one, so the
// tone still peaks at 0.8. The replay logs three lines, one each for volume, pitch and pan.
TEST_F(KIVOFmodStudioChannelTest, NonFiniteValuesAreKeptButNeverReachTheMix) {
	Lua("KIVOFmodStudio.setLogEnabled(true)");
	EXPECT_EQ("FMOD Error: An invalid parameter was passed to this function.\n",
		Lua("channel:play(tone, -1) channel:setVolume(0/0)"));
	// NaN is the one number unequal to itself, so this avoids depending on how the platform prints
	// it.
	EXPECT_EQ("nan\n", Lua("print(channel:getVolume() ~= channel:getVolume() and 'nan')"));
	Lua("channel:setPitch(1/0) channel:setPan(-1/0)");
	const std::vector<float> out = AudioTestContext::Pull(0.1);
	for (float sample : out) ASSERT_TRUE(std::isfinite(sample));
	EXPECT_NEAR(0.8f, PeakOf(out, 2, 0), 1e-4f);
	// the next play gets the refused values again, and refuses them again
	const std::string replay = Lua("channel:play(tone)");
	EXPECT_EQ(3, std::count(replay.begin(), replay.end(), '\n')) << replay;
}

// Logging is on, so an empty capture shows that no error was reported. Pulling 1 s outlasts the
// half-second sound; setters called after that still store their values for the next play.
TEST_F(KIVOFmodStudioChannelTest, HandlesAfterStopEndAndTeardownDoNothing) {
	Lua("KIVOFmodStudio.setLogEnabled(true) channel:play(level)");
	EXPECT_EQ("false\n", Lua("channel:stop() channel:stop() print(channel:isPlaying())"));
	Lua("channel:play(level)");
	AudioTestContext::Pull(1.0);
	// a play that ended is no error: every call on its channel does nothing, quietly
	EXPECT_EQ("false\n", Lua("print(channel:isPlaying())"));
	EXPECT_EQ("0.5\t2\t1\n", Lua("channel:setVolume(0.5) channel:setPitch(2) channel:setPan(1) channel:setPaused(true) "
								"print(channel:getVolume(), channel:getPitch(), channel:getPan())"));
	EXPECT_EQ("", Lua("channel:stop()"));
	EXPECT_EQ("", Lua("channel:stop()"));
	Lua("channel:setLooping(true) channel:play(level) other = KIVOFmodStudioChannel.new() other:play(tone, -1)");
	// the context goes with plays sounding: no stop reaches a closed system
	EXPECT_EQ("", CapturedOutput([&] { mContext.Destroy(); }));
}

// Being reusable lets the first play go on after the channel has moved to the second, so no handle
// in the script reaches it any more. Collecting its sound must end that play, while isPlaying
// keeps answering for the second. If the tone still sounded, the peak would rise above 0.5.
TEST_F(KIVOFmodStudioChannelTest, ASoundCollectedWhileAnEarlierPlaySoundsStopsItFirst) {
	EXPECT_EQ("true\ntrue\n", Lua("channel:setReusable(true) channel:setLooping(true)"
		"do local s = KIVOFmodStudioSound.new() s:load('" + mTone + "') channel:play(s) end "
		"channel:play(level) print(channel:isPlaying()) collectgarbage() collectgarbage() print(channel:isPlaying())"));
	// only the second play sounds; the first one's data is gone and not read
	const std::vector<float> out = AudioTestContext::Pull(0.2);
	EXPECT_EQ(0.5f, out[0]);
	EXPECT_EQ(0.5f, PeakOf(out, 2, 0));
	Lua("level:release()");
	EXPECT_EQ(0.0f, First());
}

} // namespace
