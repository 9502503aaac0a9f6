/*
 * Checks the audio system as a script sees it: start-up, logging, volumes, and loading sounds from
 * disk, memory and archives. Init creates the sound system, and the tests that listen call it
 * before they pull samples from the mixer. Captured output carries the error lines, but only while
 * logging is on, so tests that expect silence to mean success switch it on first. Known signals
 * make results countable: a constant level shows the product of the gains, and a sine shows its
 * frequency by its zero crossings.
 */
#include "AudioTestContext.h"

#include "platform/audio/SoundFixtures.h"
#include "qx-util/FileFixtures.h"
#include "qx-vfs/QXVfsFileSystem.h"
#include "qx-vfs/ZipFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using testing::HasSubstr;

namespace {

const int kRate = 48000;

class KIVOFmodStudioTest : public testing::Test {
protected:
	// a sound file on disk, by its path
	std::string WriteSound(const std::string& name, const std::string& bytes) { return mDir.Write(name, bytes); }

	std::string Lua(const std::string& script) { return mContext.RunCaptured(script); }

	TempDir mDir;
	AudioTestContext mContext;
};

// Values set before init are not even reported back: the volume reads 0 after being set to 0.5.
// The host's step and pause calls must also cope with there being no system yet.
TEST_F(KIVOFmodStudioTest, BeforeInitGettersAnswerZeroAndTheRestDoesNothing) {
	EXPECT_EQ("0\t0\t0\n", Lua("KIVOFmodStudio.setVolume(0.5) KIVOFmodStudio.mute(true)"
							 "print(KIVOFmodStudio.getVolume(), KIVOFmodStudio.getBGMVolume(), KIVOFmodStudio.getSFXVolume())"));
	AKUFmodStudioStep();
	AKUFmodStudioSetPaused(true);
	EXPECT_EQ(nullptr, KIVOFmodStudio::Get()->GetSoundSys());
}

// Only the channel count and buffer length are given, so the 4 buffers and the 48,000 Hz rate are
// the defaults.
TEST_F(KIVOFmodStudioTest, InitTakesItsDefaultsAndChangesOnlyWhatItIsGiven) {
	Lua("KIVOFmodStudio.init(64, 512)");
	AudioSystem* system = KIVOFmodStudio::Get()->GetSoundSys();
	ASSERT_NE(nullptr, system);
	uint32_t length = 0;
	int count = 0;
	system->GetDSPBufferSize(&length, &count);
	EXPECT_EQ(512u, length);
	EXPECT_EQ(4, count);
	EXPECT_EQ(48000u, system->GetOutputRate());
	EXPECT_NE(nullptr, KIVOFmodStudio::Get()->GetBGMChannelGroup());
	EXPECT_NE(nullptr, KIVOFmodStudio::Get()->GetSFXChannelGroup());
	EXPECT_EQ("1\t1\t1\n", Lua("print(KIVOFmodStudio.getVolume(), KIVOFmodStudio.getBGMVolume(), KIVOFmodStudio.getSFXVolume())"));

	// a second init keeps the first system, and says why when logging
	EXPECT_EQ("", Lua("KIVOFmodStudio.init(8)"));
	// The refused call asks for 22,050 Hz, so the unchanged rate below shows that none of its
	// arguments were applied. setLogEnabled without an argument switches logging on.
	EXPECT_EQ("FMOD Error: The sound system was initialized already.\n",
		Lua("KIVOFmodStudio.setLogEnabled() KIVOFmodStudio.init(8, 0, 0, 22050)"));
	EXPECT_EQ(system, KIVOFmodStudio::Get()->GetSoundSys());
	EXPECT_EQ(48000u, system->GetOutputRate());
}

// Buffer sizes the device does not take are rounded to the nearest it
// does, with a log line, and the system starts: refused, they left audio
// dead for the session.
TEST(KIVOFmodStudioInit, BufferSizesTheDeviceDoesNotTakeAreRoundedAndLogged) {
	// Length and count are adjusted separately: 96 becomes 128 while its count of 3 stays. 96 lies
	// halfway between 64 and 128 and goes up. Values out of range go to the nearest end, so 20
	// with 1 buffer becomes 64 with 2, and 100000 with 100 becomes 16384 with 16.
	const struct {
		const char* script;
		uint32_t length;
		int count;
		bool rounded;
	} cases[] = {
		{"KIVOFmodStudio.init(64, 480)", 512, 4, true},
		{"KIVOFmodStudio.init(64, 96, 3)", 128, 3, true},
		{"KIVOFmodStudio.init(64, 20, 1)", 64, 2, true},
		{"KIVOFmodStudio.init(64, 100000, 100)", 16384, 16, true},
		{"KIVOFmodStudio.init(64, 256, 2)", 256, 2, false},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.script);
		// A fresh context for each row, because a second init in the same one would keep the first
		// system.
		AudioTestContext context;
		const std::string log = context.RunCaptured(test.script);
		AudioSystem* system = KIVOFmodStudio::Get()->GetSoundSys();
		ASSERT_NE(nullptr, system);
		EXPECT_TRUE(system->IsInitialized());
		uint32_t length = 0;
		int count = 0;
		system->GetDSPBufferSize(&length, &count);
		EXPECT_EQ(test.length, length);
		EXPECT_EQ(test.count, count);
		EXPECT_NE(nullptr, KIVOFmodStudio::Get()->GetSFXChannelGroup());
		EXPECT_EQ(test.rounded, log.find("DSP buffers") != std::string::npos) << log;
	}
}

// The return value tells success from failure whether or not logging is on; the flag only decides
// if a line is printed. The fixture's context switches it off first, so the opening checks do not
// depend on a test that ran before.
TEST_F(KIVOFmodStudioTest, LoggingIsOneFlagForTheProcessAndOffAtStart) {
	EXPECT_FALSE(KIVOFmodStudio::CheckResult(AUDIO_ERR_FORMAT));
	EXPECT_EQ("", CapturedOutput([] { KIVOFmodStudio::CheckResult(AUDIO_ERR_FORMAT); }));
	Lua("KIVOFmodStudio.setLogEnabled()");
	EXPECT_EQ("FMOD Error: Unsupported file or audio format.\n", CapturedOutput([] { KIVOFmodStudio::CheckResult(AUDIO_ERR_FORMAT); }));
	EXPECT_TRUE(KIVOFmodStudio::CheckResult(AUDIO_OK));
	Lua("KIVOFmodStudio.setLogEnabled(false)");
	EXPECT_EQ("", CapturedOutput([] { KIVOFmodStudio::CheckResult(AUDIO_ERR_MEMORY); }));
}

// Each gain multiplies the 0.8 level: music at 0.25 gives 0.2, an effect stays at 0.8, and the
// overall volume of 0.5 brings the effect to 0.4. The sound is replayed before each pull, so the
// sample read comes from a play started under the new setting. Muting silences effects but leaves
// their stored volume at 1.
TEST_F(KIVOFmodStudioTest, MusicVolumeScalesMusicAndNotEffects) {
	const std::string level = EncodeSound(kWavFloat48kMono, std::vector<float>(4800, 0.8f));
	const std::string music = WriteSound("music.wav", level);
	const std::string effect = WriteSound("effect.wav", level);
	Lua("KIVOFmodStudio.init() KIVOFmodStudio.setBGMVolume(0.25)"
		"bgm = KIVOFmodStudioSound.new() bgm:loadBGM('" + music + "')"
		"sfx = KIVOFmodStudioSound.new() sfx:loadSFX('" + effect + "')"
		"a = KIVOFmodStudioChannel.new() a:play(bgm)");
	EXPECT_FLOAT_EQ(0.2f, AudioTestContext::Pull(0.05)[0]);
	Lua("a:stop() b = KIVOFmodStudioChannel.new() b:play(sfx)");
	EXPECT_FLOAT_EQ(0.8f, AudioTestContext::Pull(0.05)[0]);
	Lua("KIVOFmodStudio.setVolume(0.5) b:play(sfx)");
	EXPECT_FLOAT_EQ(0.4f, AudioTestContext::Pull(0.05)[0]);
	Lua("KIVOFmodStudio.muteSFX(true) b:play(sfx)");
	EXPECT_EQ(0.0f, AudioTestContext::Pull(0.05)[0]);
	EXPECT_EQ("0.5\t0.25\t1\n", Lua("print(KIVOFmodStudio.getVolume(), KIVOFmodStudio.getBGMVolume(), KIVOFmodStudio.getSFXVolume())"));
	EXPECT_EQ("2\n", Lua("print(select('#', KIVOFmodStudio.getMemoryStats()))"));
	EXPECT_EQ("true\n", Lua("local now, most = KIVOFmodStudio.getMemoryStats(true) print(now > 0 and most >= now)"));
}

// Each of the four formats is loaded three ways: by path, from a mounted archive and from a data
// buffer. A quarter second of 1000 Hz has 250 rising crossings, and pulling 0.4 s leaves room for
// the whole sound. The tolerances allow for the lossy formats, which do not give back the exact
// samples.
TEST_F(KIVOFmodStudioTest, SoundsLoadFromFilesDataBuffersAndMountedArchives) {
	const std::vector<float> sine = Sine(1000.0, 0.5f, 0.25, kRate);
	const SoundEncoding encodings[] = {kWavPcm16, kOggVorbis, kFlac16, kMp3};
	const char* names[] = {"tone.wav", "tone.ogg", "tone.flac", "tone.mp3"};
	ZipBuilder zip;
	for (int i = 0; i < 4; ++i) {
		const std::string bytes = EncodeSound(encodings[i], sine);
		WriteSound(names[i], bytes);
		zip.Add(std::string("sfx/") + names[i], bytes, ZipBuilder::kDeflated);
	}
	const std::string archive = mDir.Write("game.zip", zip.Build());
	ASSERT_EQ(0, QXVfsFileSystem::Get().Mount("/game", archive.c_str()));
	Lua("KIVOFmodStudio.init() KIVOFmodStudio.setLogEnabled(true) channel = KIVOFmodStudioChannel.new()");
	for (const char* name : names) {
		const std::string host = mDir.Path() + name;
		const std::string loads[] = {
			"sound:load('" + host + "')",
			"sound:loadBGM('/game/sfx/" + std::string(name) + "')",
			// the buffer is emptied and dropped once the sound holds its copy
			"local buffer = KIVODataBuffer.new() buffer:load('" + host + "') sound:load(buffer, true) buffer:setString('') buffer = nil collectgarbage()",
		};
		for (const std::string& load : loads) {
			EXPECT_EQ("", Lua("sound = KIVOFmodStudioSound.new() " + load)) << load;
			Lua("channel:stop() channel:play(sound)");
			const std::vector<float> out = AudioTestContext::Pull(0.4);
			EXPECT_NEAR(250.0, static_cast<double>(RisingZeroCrossings(out, 2, 0)), 3.0) << load;
			EXPECT_NEAR(0.5f, PeakOf(out, 2, 1), 0.05f) << load;
		}
	}
}

TEST_F(KIVOFmodStudioTest, FilesThatAreNoSoundAreRefusedWithOneLine) {
	std::string garbled = EncodeSound(kFlac16, Sine(1000.0, 0.5f, 0.1, kRate));
	// Only the four-byte FLAC signature is damaged; the rest of the stream stays as encoded.
	garbled.replace(0, 4, "fLaX");
	WriteSound("empty.wav", "");
	WriteSound("text.ogg", "just some words\n");
	WriteSound("garbled.flac", garbled);
	// Writing a file inside it makes "folder" a real directory, so its row covers a path that
	// exists but cannot be read as a file.
	mDir.Write("folder/inside", "x");
	Lua("KIVOFmodStudio.init() KIVOFmodStudio.setLogEnabled(true) channel = KIVOFmodStudioChannel.new()");
	const struct {
		std::string path;
		std::string line;
	} cases[] = {
		// a missing file is named: the script may have built its name wrong
		{mDir.Path() + "missing.wav", "FMOD Error: File not found. (" + mDir.Path() + "missing.wav)\n"},
		{mDir.Path() + "folder", "FMOD Error: File not found. (" + mDir.Path() + "folder)\n"},
		{mDir.Path() + "empty.wav", "FMOD Error: Unsupported file or audio format.\n"},
		{mDir.Path() + "text.ogg", "FMOD Error: Unsupported file or audio format.\n"},
		{mDir.Path() + "garbled.flac", "FMOD Error: Unsupported file or audio format.\n"},
	};
	// Files that exist but cannot be decoded get the format error without a path, while missing
	// ones are named. Logging stays on, so the empty capture after play shows that playing an
	// empty sound reports nothing.
	for (const auto& c : cases) {
		EXPECT_EQ(c.line, Lua("sound = KIVOFmodStudioSound.new() sound:loadSFX('" + c.path + "')")) << c.path;
		// the kind is set whatever became of the load; an empty sound plays nothing
		EXPECT_EQ("", Lua("channel:play(sound)"));
		EXPECT_EQ("false\n", Lua("print(channel:isPlaying())"));
	}
}

// The result of 0.25 is the first file's 0.5 times the effects volume of 0.5. Had the second file
// replaced the data, it would be 0.125; had the kind not changed to an effect, the effects volume
// would not be certain to apply.
TEST_F(KIVOFmodStudioTest, ASecondLoadKeepsTheSoundButTakesTheKind) {
	const std::string path = WriteSound("level.wav", EncodeSound(kWavFloat48kMono, std::vector<float>(480, 0.5f)));
	const std::string other = WriteSound("other.wav", EncodeSound(kWavFloat48kMono, std::vector<float>(480, 0.25f)));
	Lua("KIVOFmodStudio.init() KIVOFmodStudio.setSFXVolume(0.5)"
		"sound = KIVOFmodStudioSound.new() sound:load('" + path + "') sound:loadSFX('" + other + "')"
		"channel = KIVOFmodStudioChannel.new() channel:play(sound)");
	EXPECT_EQ(0.25f, AudioTestContext::Pull(0.001)[0]);
	// The sound lasts 480 frames, or 10 ms, and only about 1 ms was pulled, so it is the release
	// that ends the play. Releasing twice, or releasing a sound that never loaded, is allowed.
	EXPECT_EQ("", Lua("sound:release() sound:release() KIVOFmodStudioSound.new():release()"));
	EXPECT_EQ("false\n", Lua("print(channel:isPlaying())"));
}

} // namespace
