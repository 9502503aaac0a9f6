#include "SoundFixtures.h"

#include "platform/audio/AudioMemory.h"
#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioSystem.h"
#include "qx-util/system/QXSystemClock.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace {

const int kRate = 48000;

class AudioSystemTest : public ::testing::Test {
protected:
	void SetUp() override {
		AudioSystem::SetNullOutput(true);
		ASSERT_EQ(AUDIO_OK, AudioSystem::Create(&mSystem));
		ASSERT_EQ(AUDIO_OK, mSystem->Init(8));
		mSystem->SetFileSystem(MemoryFiles::Callbacks());
	}

	void TearDown() override {
		if (mSystem) mSystem->Release();
	}

	AudioSound* Load(const std::string& bytes, uint32_t mode = AUDIO_CREATESAMPLE) {
		AudioSound* sound = nullptr;
		EXPECT_EQ(AUDIO_OK, mSystem->CreateSound(bytes.data(), mode | AUDIO_OPENMEMORY, bytes.size(), &sound));
		return sound;
	}

	AudioChannel Play(AudioSound* sound, float volume = 1.0f, float pitch = 1.0f, float pan = 0.0f, int loops = 0,
		AudioChannelGroup* group = nullptr) {
		AudioChannel channel;
		EXPECT_EQ(AUDIO_OK, mSystem->PlaySound(sound, group, true, &channel));
		EXPECT_EQ(AUDIO_OK, channel.SetMode(AUDIO_LOOP_NORMAL));
		EXPECT_EQ(AUDIO_OK, channel.SetLoopCount(loops));
		EXPECT_EQ(AUDIO_OK, channel.SetPan(pan));
		EXPECT_EQ(AUDIO_OK, channel.SetPitch(pitch));
		EXPECT_EQ(AUDIO_OK, channel.SetVolume(volume));
		EXPECT_EQ(AUDIO_OK, channel.SetPaused(false));
		return channel;
	}

	std::vector<float> Pull(double seconds) {
		std::vector<float> out(static_cast<size_t>(std::lround(seconds * kRate)) * 2);
		EXPECT_EQ(AUDIO_OK, mSystem->Mix(out.data(), static_cast<uint32_t>(out.size() / 2)));
		return out;
	}

	static bool IsPlaying(const AudioChannel& channel) {
		bool playing = true;
		channel.IsPlaying(&playing);
		return playing;
	}

	AudioSystem* mSystem = nullptr;
};

TEST_F(AudioSystemTest, MixesASineAtItsVolumeFrequencyAndLength) {
	AudioSound* sine = Load(EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 1.0, kRate)));
	Play(sine, 0.5f);
	const std::vector<float> out = Pull(1.5);
	EXPECT_NEAR(0.4f, PeakOf(out, 2, 0), 1e-4f);
	EXPECT_NEAR(0.4f, PeakOf(out, 2, 1), 1e-4f);
	EXPECT_NEAR(1000.0, static_cast<double>(RisingZeroCrossings(out, 2, 0)), 2.0);
	EXPECT_NEAR(kRate, static_cast<double>(SoundingFrames(out)), 2.0);
}

TEST_F(AudioSystemTest, PanIsABalanceWithBothSidesFullInTheMiddle) {
	AudioSound* sine = Load(EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 0.1, kRate)));
	struct Case {
		float pan;
		float left;
		float right;
	} cases[] = {{-1.0f, 0.8f, 0.0f}, {0.0f, 0.8f, 0.8f}, {1.0f, 0.0f, 0.8f}, {0.5f, 0.4f, 0.8f}, {-7.0f, 0.8f, 0.0f}};
	for (const Case& c : cases) {
		Play(sine, 1.0f, 1.0f, c.pan);
		const std::vector<float> out = Pull(0.1);
		EXPECT_NEAR(c.left, PeakOf(out, 2, 0), 1e-4f) << "pan " << c.pan;
		EXPECT_NEAR(c.right, PeakOf(out, 2, 1), 1e-4f) << "pan " << c.pan;
	}
}

TEST_F(AudioSystemTest, PitchAndSourceRateResampleLinearly) {
	struct Case {
		int fileRate;
		float pitch;
		double frequency;
		double seconds;
	} cases[] = {
		{kRate, 2.0f, 2000.0, 0.5},   // an octave up, over in half the time
		{22050, 1.0f, 1000.0, 1.0},   // a file of another rate keeps its pitch
		{kRate, 0.5f, 500.0, 2.0},
	};
	for (const Case& c : cases) {
		AudioSound* sine = Load(EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 1.0, c.fileRate), c.fileRate));
		const AudioChannel channel = Play(sine, 1.0f, c.pitch);
		const std::vector<float> out = Pull(2.5);
		EXPECT_FALSE(IsPlaying(channel));
		EXPECT_NEAR(c.frequency * c.seconds, static_cast<double>(RisingZeroCrossings(out, 2, 0)), 2.0) << c.pitch;
		EXPECT_NEAR(c.seconds * kRate, static_cast<double>(SoundingFrames(out)), 3.0) << c.pitch;
		EXPECT_NEAR(0.8f, PeakOf(out, 2, 0), 0.01f);
	}
}

TEST_F(AudioSystemTest, LoopCountPlaysThatManyMoreLengthsExactly) {
	const std::vector<float> level(4800, 0.5f);
	AudioSound* sound = Load(EncodeSound(kWavFloat48kMono, level));
	const AudioChannel channel = Play(sound, 1.0f, 1.0f, 0.0f, 2);
	const std::vector<float> out = Pull(1.0);
	EXPECT_EQ(3u * 4800u, SoundingFrames(out));
	for (size_t i = 0; i < 3 * 4800; ++i) ASSERT_EQ(0.5f, out[i * 2]) << i;
	EXPECT_FALSE(IsPlaying(channel));
}

TEST_F(AudioSystemTest, GroupsScaleTheirVoicesUnderTheMaster) {
	AudioChannelGroup* master = nullptr;
	AudioChannelGroup* music = nullptr;
	ASSERT_EQ(AUDIO_OK, mSystem->GetMasterChannelGroup(&master));
	ASSERT_EQ(AUDIO_OK, mSystem->CreateChannelGroup("music", &music));
	AudioSound* level = Load(EncodeSound(kWavFloat48kMono, std::vector<float>(480, 0.5f)));
	music->SetVolume(0.25f);
	master->SetVolume(0.5f);
	Play(level, 1.0f, 1.0f, 0.0f, 0, music);
	EXPECT_FLOAT_EQ(0.0625f, Pull(0.01)[0]);
	Play(level, 1.0f, 1.0f, 0.0f, 0, master);
	EXPECT_FLOAT_EQ(0.25f, Pull(0.01)[0]);
	master->SetMute(true);
	Play(level);
	EXPECT_EQ(0.0f, Pull(0.01)[0]);
	EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, music->SetVolume(std::numeric_limits<float>::quiet_NaN()));
	float volume = 0.0f;
	music->GetVolume(&volume);
	EXPECT_EQ(0.25f, volume);
}

TEST_F(AudioSystemTest, TheSumIsClippedAtFullScale) {
	AudioSound* level = Load(EncodeSound(kWavFloat48kMono, std::vector<float>(480, 0.75f)));
	Play(level);
	Play(level);
	Play(level, -3.0f);
	const std::vector<float> out = Pull(0.01);
	EXPECT_EQ(-0.75f, out[0]);
	Play(level, 1e30f);
	Play(level, 1e30f);
	EXPECT_EQ(1.0f, Pull(0.01)[0]);
}

TEST_F(AudioSystemTest, HandlesOfStoppedEndedAndStolenPlaysAreRefused) {
	AudioSound* level = Load(EncodeSound(kWavFloat48kMono, std::vector<float>(480, 0.5f)));
	const AudioChannel stopped = Play(level);
	EXPECT_EQ(AUDIO_OK, stopped.Stop());
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, stopped.Stop());
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, stopped.SetVolume(1.0f));

	const AudioChannel ended = Play(level);
	Pull(0.02);
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, ended.SetPitch(1.0f));

	// eight voices: the ninth play takes the voice of the first
	std::vector<AudioChannel> plays;
	for (int i = 0; i < 9; ++i) plays.push_back(Play(level, 1.0f, 1.0f, 0.0f, -1));
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, plays[0].SetPaused(true));
	for (int i = 1; i < 9; ++i) EXPECT_TRUE(IsPlaying(plays[i])) << i;
	EXPECT_FALSE(plays[0] == plays[8]);

	mSystem->Release();
	mSystem = nullptr;
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, plays[8].Stop());
	bool playing = true;
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, plays[8].IsPlaying(&playing));
	EXPECT_FALSE(playing);
}

TEST_F(AudioSystemTest, ASecondInitIsRefused) {
	EXPECT_EQ(AUDIO_ERR_INITIALIZED, mSystem->Init(8));
	AudioSystem* fresh = nullptr;
	ASSERT_EQ(AUDIO_OK, AudioSystem::Create(&fresh));
	AudioSound* sound = nullptr;
	EXPECT_EQ(AUDIO_ERR_UNINITIALIZED, fresh->CreateSound("x", AUDIO_CREATESAMPLE, 0, &sound));
	EXPECT_EQ(AUDIO_ERR_UNINITIALIZED, fresh->Update());
	EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, fresh->Init(0));
	fresh->Release();
}

TEST_F(AudioSystemTest, NonFiniteValuesAreRefusedAndKeepTheMixFinite) {
	AudioSound* sine = Load(EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 0.1, kRate)));
	const AudioChannel channel = Play(sine, 1.0f, 1.0f, 0.0f, -1);
	const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
		-std::numeric_limits<float>::infinity()};
	for (float value : bad) {
		EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, channel.SetVolume(value));
		EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, channel.SetPitch(value));
		EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, channel.SetPan(value));
	}
	const std::vector<float> out = Pull(0.05);
	for (float sample : out) ASSERT_TRUE(std::isfinite(sample));
	EXPECT_NEAR(0.8f, PeakOf(out, 2, 0), 1e-4f);
}

TEST_F(AudioSystemTest, PitchAtOrBelowZeroHoldsAndHugePitchEnds) {
	AudioSound* sine = Load(EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 0.1, kRate)));
	const float holds[] = {0.0f, -2.0f, -1e30f};
	for (float pitch : holds) {
		const AudioChannel held = Play(sine, 1.0f, pitch);
		EXPECT_EQ(0.0f, PeakOf(Pull(0.5), 2, 0));
		EXPECT_TRUE(IsPlaying(held)) << pitch;
		held.SetPitch(1.0f);
		EXPECT_NEAR(0.8f, PeakOf(Pull(0.2), 2, 0), 1e-4f);
		EXPECT_FALSE(IsPlaying(held));
	}
	// the fastest step runs through the data: looping a finite count ends, and in bounded time
	const AudioChannel fast = Play(sine, 1.0f, 1e30f, 0.0f, 1000);
	Pull(5.0);
	EXPECT_FALSE(IsPlaying(fast));
	const AudioChannel forever = Play(sine, 1.0f, 3e38f, 0.0f, -1);
	Pull(0.1);
	EXPECT_TRUE(IsPlaying(forever));
}

TEST_F(AudioSystemTest, ReleasingASoundStopsItsVoicesFirst) {
	AudioSound* looped = Load(EncodeSound(kWavFloat48kMono, std::vector<float>(480, 0.5f)));
	AudioSound* other = Load(EncodeSound(kWavFloat48kMono, std::vector<float>(48000, 0.25f)));
	const AudioChannel a = Play(looped, 1.0f, 1.0f, 0.0f, -1);
	const AudioChannel b = Play(looped, 1.0f, 1.0f, 0.0f, -1);
	const AudioChannel c = Play(other);
	EXPECT_EQ(AUDIO_OK, mSystem->ReleaseSound(looped));
	EXPECT_FALSE(IsPlaying(a));
	EXPECT_FALSE(IsPlaying(b));
	EXPECT_TRUE(IsPlaying(c));
	EXPECT_EQ(0.25f, Pull(0.01)[0]);
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, mSystem->ReleaseSound(looped));
	AudioChannel none;
	EXPECT_EQ(AUDIO_ERR_INVALID_HANDLE, mSystem->PlaySound(looped, nullptr, false, &none));
}

TEST_F(AudioSystemTest, DecodesEachFormatFromMemoryAndThroughTheFileCallbacks) {
	const std::vector<float> sine = Sine(1000.0, 0.5f, 0.5, kRate);
	const SoundEncoding encodings[] = {kWavPcm16, kOggVorbis, kFlac16, kMp3};
	for (const SoundEncoding& encoding : encodings) {
		const std::string bytes = EncodeSound(encoding, sine);
		MemoryFiles::Files()["sine"] = bytes;
		AudioSound* fromFile = nullptr;
		ASSERT_EQ(AUDIO_OK, mSystem->CreateSound("sine", AUDIO_CREATESAMPLE, 0, &fromFile)) << encoding.format;
		AudioSound* fromMemory = Load(bytes);
		ASSERT_NE(nullptr, fromMemory);
		for (AudioSound* sound : {fromFile, fromMemory}) {
			// codecs pad the start and end a little
			EXPECT_NEAR(24000.0, static_cast<double>(sound->GetFrames()), 2400.0) << encoding.format;
			Play(sound);
			const std::vector<float> out = Pull(0.8);
			EXPECT_NEAR(500.0, static_cast<double>(RisingZeroCrossings(out, 2, 0)), 3.0) << encoding.format;
			EXPECT_NEAR(0.5f, PeakOf(out, 2, 0), 0.05f) << encoding.format;
		}
	}
}

TEST_F(AudioSystemTest, EmptyTextAndGarbledFilesAreRefused) {
	std::string garbled = EncodeSound(kWavPcm16, Sine(1000.0, 0.5f, 0.1, kRate));
	garbled.replace(0, 4, "RIFX");
	const std::string files[] = {"", "just some text, not a sound\n", garbled, std::string(4096, '\xff')};
	for (const std::string& bytes : files) {
		AudioSound* sound = nullptr;
		EXPECT_EQ(AUDIO_ERR_FORMAT, mSystem->CreateSound(bytes.data(), AUDIO_OPENMEMORY, bytes.size(), &sound));
		EXPECT_EQ(nullptr, sound);
	}
	AudioSound* missing = nullptr;
	EXPECT_EQ(AUDIO_ERR_FILE_NOTFOUND, mSystem->CreateSound("no such file", AUDIO_CREATESTREAM, 0, &missing));
	EXPECT_STREQ("File not found.", AudioErrorString(AUDIO_ERR_FILE_NOTFOUND));
	EXPECT_STREQ("Unknown error.", AudioErrorString(1234));
}

// Chunked files written byte by byte: sizes little- or big-endian, odd
// bodies followed by a pad byte.
std::string U32(uint32_t value, bool bigEndian) {
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; ++i) bytes[bigEndian ? 3 - i : i] = static_cast<char>(value >> (8 * i));
	return bytes;
}

std::string U16(uint16_t value, bool bigEndian) {
	return U32(value, bigEndian).substr(bigEndian ? 2 : 0, 2);
}

std::string Chunk(const char* id, const std::string& body, bool bigEndian = false, uint32_t size = UINT32_MAX) {
	const std::string pad = body.size() % 2 ? std::string(1, '\0') : "";
	return id + U32(size == UINT32_MAX ? static_cast<uint32_t>(body.size()) : size, bigEndian) + body + pad;
}

std::string Riff(const char* id, const std::string& chunks, bool bigEndian = false) {
	return id + U32(static_cast<uint32_t>(4 + chunks.size()), bigEndian) + "WAVE" + chunks;
}

// PCM, mono, 8000 frames a second, of that many bits a sample
std::string FmtChunk(uint16_t bits, bool bigEndian = false) {
	const uint16_t frameBytes = bits / 8;
	return Chunk("fmt ", U16(1, bigEndian) + U16(1, bigEndian) + U32(8000, bigEndian) + U32(8000 * frameBytes, bigEndian) +
			U16(frameBytes, bigEndian) + U16(bits, bigEndian), bigEndian);
}

// A list's bytes for a failure line: printable as they are, the rest as \xNN.
std::string PrintableBytes(const std::string& bytes) {
	std::string out;
	for (const unsigned char c : bytes) {
		if (c >= 0x20 && c < 0x7F) {
			out += static_cast<char>(c);
		} else {
			char escaped[8];
			snprintf(escaped, sizeof escaped, "\\x%02X", c);
			out += escaped;
		}
	}
	return out;
}

const std::string kInfo = Chunk("LIST", "INFO" + Chunk("IART", "abc") + Chunk("ICMT", "hi"));
// 8-bit samples: 0x80 is silence, 0xC0 half up, 0x40 half down
const std::string kFiveFrames = "\x80\xC0\x40\xC0\x80";

// An RF64 file's head and 64-bit sizes (of the whole, the data, the frames;
// no table) for that many 8-bit mono frames, plus `high` times 4 GiB, their
// chunk declaring its size.
std::string Rf64Head(uint32_t frames, uint32_t ds64Size = 28, uint32_t high = 0) {
	return "RF64" + U32(UINT32_MAX, false) + "WAVE" +
		Chunk("ds64", U32(0, false) + U32(high, false) + U32(frames, false) + U32(high, false) + U32(frames, false) +
				U32(high, false) + U32(0, false), false, ds64Size);
}

TEST_F(AudioSystemTest, FilesWithOddChunksPadBytesAndListsLoadAsBefore) {
	// AIFF's rate is an 80-bit float: 8000 = 1.0 x 2^12
	const std::string comm = U16(1, true) + U32(5, true) + U16(8, true) + std::string("\x40\x0B\xFA\x00\0\0\0\0\0\0", 10);
	const std::string aiffChunks = Chunk("COMM", comm, true) + Chunk("NAME", "abc", true) +
		Chunk("SSND", U32(0, true) + U32(0, true) + std::string("\0\x40\xC0\x40\0", 5), true);
	const std::string aiff = "FORM" + U32(static_cast<uint32_t>(4 + aiffChunks.size()), true) + "AIFF" + aiffChunks;
	const struct {
		const char* name;
		std::string bytes;
	} files[] = {
		{"lists and an odd chunk before the data",
			Riff("RIFF", FmtChunk(8) + kInfo + Chunk("junk", "xyz") + Chunk("data", kFiveFrames))},
		{"a list after the data", Riff("RIFF", FmtChunk(8) + Chunk("data", kFiveFrames) + kInfo)},
		{"a list running over the data", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "INFO" + Chunk("data", kFiveFrames)))},
		{"an exif list", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + Chunk("ever", "0220")) +
								  Chunk("data", kFiveFrames))},
		{"the last pad byte missing", Riff("RIFF", FmtChunk(8) + kInfo + "data" + U32(5, false) + kFiveFrames)},
		{"data cut short", Riff("RIFF", FmtChunk(8) + kInfo + "data" + U32(4000, false) + kFiveFrames)},
		{"sizes a writer never wrote", "RIFF" + U32(8, false) + "WAVE" + FmtChunk(16) + kInfo + "data" + U32(0, false) +
										  std::string("\0\0\0\x40\0\xC0\0\x40\0\0", 10)},
		{"big-endian", Riff("RIFX", FmtChunk(16, true) + Chunk("LIST", "INFO" + Chunk("IART", "abc", true), true) +
						  Chunk("data", std::string("\0\0\x40\0\xC0\0\x40\0\0\0", 10), true), true)},
		{"64-bit sizes", Rf64Head(5) + FmtChunk(8) + kInfo + Chunk("data", kFiveFrames, false, UINT32_MAX)},
		// libsndfile reads RF64 chunks without pad bytes
		{"64-bit sizes, odd chunks unpadded, a list after the data",
			Rf64Head(5) + "junk" + U32(3, false) + "abc" + FmtChunk(8) + "data" + U32(UINT32_MAX, false) + kFiveFrames +
				kInfo},
		{"AIFF", aiff},
		// bytes other tools leave after the sound data
		{"an ID3 tag after the data", Riff("RIFF", FmtChunk(8) + Chunk("data", kFiveFrames)) + "TAG" + std::string(125, 'x')},
		{"padding after the data", Riff("RIFF", FmtChunk(8) + Chunk("data", kFiveFrames)) + std::string(16, '\xff')},
		{"a chunk cut short after the data",
			Riff("RIFF", FmtChunk(8) + Chunk("data", kFiveFrames)) + "junk" + U32(100, false) + "ab"},
		{"AIFF with a tag after the sound data", aiff + "TAG" + std::string(125, 'x')},
	};
	for (const auto& file : files) {
		SCOPED_TRACE(file.name);
		AudioSound* sound = Load(file.bytes);
		ASSERT_NE(nullptr, sound);
		ASSERT_EQ(5u, sound->GetFrames());
		const float expected[] = {0.0f, 0.5f, -0.5f, 0.5f, 0.0f};
		for (size_t i = 0; i < 5; ++i) EXPECT_EQ(expected[i], sound->GetData()[i]) << i;
	}
}

// libsndfile's WAV header parser loops for ever on some files whose list
// members step back: such files, and others whose chunks before the sound
// data run past the end, are refused before it sees them, from memory and
// through the file callbacks.
TEST_F(AudioSystemTest, FilesWhoseChunksRunPastTheirEndAreRefusedWithALogLine) {
	// a list member whose size, added to what the decoder has read of the
	// list, wraps to a step back: libsndfile reads the same member for ever
	const std::string step = U32(0xFFFFFFF8, false) + std::string(8, '\xff');
	const std::string looping = "LIST" + U32(20, false) + "INFO" + "XXXX" + step;
	const struct {
		const char* name;
		std::string bytes;
	} files[] = {
		{"a list member stepping back", Riff("RIFF", FmtChunk(8) + Chunk("data", kFiveFrames) + looping)},
		{"a list member stepping back after 64-bit sized data",
			Rf64Head(6) + FmtChunk(8) + "data" + U32(UINT32_MAX, false) + kFiveFrames + "\x80" + looping},
		// libsndfile's list reader takes "INFO" for a bare mark wherever it
		// stands, reads the size of an unknown list type, leaves the list at a
		// "data" mark and reads a member's size from past the list's end
		{"a list member behind a second INFO mark",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "INFO" + Chunk("INFO", step)) + Chunk("data", kFiveFrames))},
		{"a list type with a size stepping back",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "abcd" + U32(0xFFFFFFF8, false) + U32(0, false)) +
							 Chunk("data", kFiveFrames))},
		{"a list member after a data mark in a list",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "INFO" + Chunk("data", kFiveFrames) + looping))},
		{"a list member header across the list's end",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "INFO" + Chunk("IART", "") + "XXXX") + U32(0xFFFFFFF8, false) +
							 U32(0, false) + Chunk("data", kFiveFrames))},
		{"an INFO chunk", Riff("RIFF", FmtChunk(8) + Chunk("INFO", "XXXX" + step) + Chunk("data", kFiveFrames))},
		{"a big-endian format chunk past the end",
			Riff("RIFX", "fmt " + U32(1000, true) + FmtChunk(8, true).substr(8), true)},
		{"an AIFF chunk past the end", "FORM" + U32(0, true) + "AIFF" + "COMM" + U32(100, true) + std::string(18, '\0')},
	};
	// a regression ends the test process here rather than hanging it
	alarm(60);
	for (const auto& file : files) {
		SCOPED_TRACE(file.name);
		MemoryFiles::Files()["hostile.wav"] = file.bytes;
		for (bool fromMemory : {true, false}) {
			AudioSound* sound = nullptr;
			testing::internal::CaptureStdout();
			const int result = fromMemory
				? mSystem->CreateSound(file.bytes.data(), AUDIO_OPENMEMORY, file.bytes.size(), &sound)
				: mSystem->CreateSound("hostile.wav", AUDIO_CREATESAMPLE, 0, &sound);
			const std::string log = testing::internal::GetCapturedStdout();
			EXPECT_EQ(AUDIO_ERR_FORMAT, result) << fromMemory;
			EXPECT_EQ(nullptr, sound);
			EXPECT_NE(std::string::npos, log.find("refused a sound file")) << log;
		}
	}
	alarm(0);
}

// Lists that libsndfile reads through without looping load as it plays
// them: cut short, counting a pad byte left out, of a type it does not
// know, or with a member running past them. Each file is held against
// libsndfile's own count of its frames, or its refusal.
TEST_F(AudioSystemTest, FilesWithIrregularListsLoadAsLibsndfileReadsThem) {
	const std::string tagged = EncodeSoundWithTags(kWavPcm16, Sine(1000.0, 0.5f, 0.01, kRate), "A title", "A comment");
	std::string noData = "RIFF" + U32(88, false) + "WAVE" + FmtChunk(16) + "LIST" + U32(52, false) + "INFO" + "IART" +
		U32(60, false);
	noData.resize(96, '\xff');
	const struct {
		const char* name;
		std::string bytes;
		bool plays;
	} files[] = {
		{"tagged by libsndfile, the last byte missing", tagged.substr(0, tagged.size() - 1), true},
		{"a list at the end counting a pad byte left out",
			Riff("RIFF", FmtChunk(8) + Chunk("data", kFiveFrames) + "LIST" + U32(16, false) + "INFO" + "IART" +
							 U32(3, false) + "abc"),
			true},
		{"a list of a private type", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "wavl" + Chunk("IART", "abc")) +
												   Chunk("data", kFiveFrames)),
			true},
		{"a list member past its list", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "INFO" + Chunk("IART", "abc", false, 40)) +
												 Chunk("data", kFiveFrames) + std::string(64, '\0')),
			true},
		{"a list past the end", Riff("RIFF", FmtChunk(8) + Chunk("data", kFiveFrames) + "LIST" + U32(400, false) + "INFO"),
			true},
		// its pad byte, added in 32 bits, makes the size nothing
		{"a list member of size 0xFFFFFFFF",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", std::string("INFOIART") + U32(UINT32_MAX, false) + Chunk("ICMT", "hi")) +
							 Chunk("data", kFiveFrames)),
			true},
		{"a list member past the end of a file without data", noData, false},
		// after an exif mark libsndfile reads 4-byte marks, and follows no
		// size of a member it does not know
		{"an exif list after the data, a member's size wrapping past it",
			Riff("RIFF", FmtChunk(8) + Chunk("data", std::string("\x80\xC0", 2)) + "LIST" + U32(22, false) + "exif" +
							 "IART" + U32(0xFFFFFFFE, false) + std::string(10, '\xff')),
			true},
		// and counts a text's size twice: it leaves the list 4 bytes early,
		// here at a chunk whose size runs on past the list
		{"an exif list with its version, a sized member and a text before the data",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + Chunk("ever", "0220") + "olym" + U32(0xFFFFFFF0, false) +
													 Chunk("emdl", "kam") + "junk") +
							 U32(0, false) + Chunk("data", kFiveFrames)),
			true},
		// a text it keeps goes into a 2 KiB buffer: a larger one ends the list
		{"a list member's text too long for libsndfile's buffer",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "INFO" + Chunk("ICMT", std::string(2500, 'c')) + "XXXX" +
													 U32(0xFFFFFFF8, false) + std::string(8, '\xff')) +
							 Chunk("data", kFiveFrames)),
			true},
		{"a list member's text size wrapping", Riff("RIFF", FmtChunk(8) + "LIST" + U32(20, false) + "INFO" + "IART" +
															 U32(0xFFFFFFF8, false) + std::string(8, '\xff') +
															 Chunk("data", kFiveFrames)),
			true},
		{"a label shorter than its cue id", Riff("RIFF", FmtChunk(8) + "LIST" + U32(26, false) + "adtl" + "labl" +
														  U32(2, false) + "ab" + "XXXX" + U32(0xFFFFFFF0, false) + "cdef" +
														  Chunk("data", kFiveFrames)),
			true},
		// its frame count is read whatever size the chunk declares
		{"a zero-sized fact chunk", Riff("RIFF", FmtChunk(8) + "fact" + U32(0, false) + U32(21, false) +
												  Chunk("data", std::string(21, '\x80'))),
			true},
		{"a short fact chunk", Riff("RIFF", FmtChunk(8) + "fact" + U32(2, false) + "ab" + "cd" +
											 Chunk("data", std::string(21, '\x80'))),
			true},
		{"a zero-sized fact chunk, big-endian",
			Riff("RIFX", FmtChunk(8, true) + "fact" + U32(0, true) + "abcd" + Chunk("data", std::string(21, '\x80'), true),
				true),
			true},
		// a list of 8 bytes or fewer is its type alone: no exif is read
		{"an exif list shorter than a member", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exifdat") + Chunk("data", kFiveFrames)),
			true},
		// an olym member steps over what its size says, here a text
		{"an exif olym member hiding a text",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + Chunk("olym", Chunk("emdl", "ab") + "cd") + "zzzz") +
							 Chunk("data", kFiveFrames)),
			true},
		// but not past the list
		{"an exif olym member sized past its list",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + std::string("olym") + U32(16, false)) +
							 Chunk("junk", "jjjj") + Chunk("data", kFiveFrames)),
			true},
		// a model name without a zero is read 2 bytes past its end; with one,
		// or another text, it is not
		{"an exif model name without a zero", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + Chunk("emdl", "tttt") + "AB") +
															 Chunk("data", kFiveFrames)),
			true},
		{"an exif creator without a zero", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + Chunk("ecor", "tttt")) +
																 Chunk("data", kFiveFrames)),
			true},
		{"an exif model name with a zero", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + Chunk("emdl", std::string("tt\0t", 4))) +
														  Chunk("data", kFiveFrames)),
			true},
		// a labelled text ends the list's reading: the exif after it is never read
		{"a labelled text before an exif text",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "adtl" + Chunk("ltxt", std::string(24, 'x')) + "exif" +
													 Chunk("etim", "aaaaa") + Chunk("IART", "abcd")) +
							 Chunk("data", kFiveFrames)),
			true},
		// while its count of a list falls short, it reads a whole mark, here
		// one across the list's end and its pad byte, and goes on after its size
		{"a list member across the list's end",
			Riff("RIFF", FmtChunk(8) + "LIST" + U32(17, false) + "INFO" + Chunk("IART", "abc") + std::string(2, '\0') +
							 "\x03\x03" + U32(0x7FFFFFFF, false) + "\x01" + Chunk("data", kFiveFrames)),
			true},
		// an exif text too large for its buffer leaves its size counted twice:
		// a zero mark then ends the list 4 bytes before its end
		{"an exif text of 4 KiB, then a zero mark",
			Riff("RIFF", FmtChunk(8) + "LIST" + U32(4 + 8 + 4096 + 8, false) + "exif" + "emnt" + U32(4096, false) +
							 std::string(4096, '\0') + "abcd" + Chunk("data", kFiveFrames)),
			true},
		{"an exif olym member past 4 KiB", Riff("RIFF", FmtChunk(8) + Chunk("LIST", "exif" + Chunk("olym", std::string(4097, 'y'))) +
															   Chunk("data", kFiveFrames)),
			true},
		// its 28 bytes of sizes are read whatever size it declares; the rest
		// of a larger one is stepped over unless the format chunk follows them
		{"a ds64 chunk declared short", Rf64Head(5, 24) + FmtChunk(8) + "data" + U32(UINT32_MAX, false) + kFiveFrames, true},
		{"a ds64 chunk declared long", Rf64Head(5, 36) + FmtChunk(8) + "data" + U32(UINT32_MAX, false) + kFiveFrames, true},
		{"a ds64 chunk with a table", Rf64Head(5, 36) + "\x01\x02\x03\x04\x05\x06\x07\x08" + FmtChunk(8) + "data" +
										  U32(UINT32_MAX, false) + kFiveFrames,
			true},
		// a data size past 4 GiB: libsndfile looks for chunks after the data
		// there, finds nothing and plays what the file holds, however it is
		// opened (here sound bytes that read as a chunk, were they read)
		{"a ds64 data size of 8 GiB over bytes like a bad format chunk",
			Rf64Head(0, 28, 2) + FmtChunk(8) + "data" + U32(UINT32_MAX, false) + Chunk("fmt ", std::string(16, '\0')) +
				std::string(21, '\x80'),
			true},
		{"a ds64 data size of 8 GiB over bytes like a data chunk",
			Rf64Head(0, 28, 2) + FmtChunk(8) + "data" + U32(UINT32_MAX, false) + Chunk("data", std::string(41, '\x80')),
			true},
		{"a labelled text before a member stepping back",
			Riff("RIFF", FmtChunk(8) + Chunk("LIST", "INFO" + Chunk("ltxt", "xxxx") + "XXXX" + U32(0xFFFFFFF0, false) +
													 "abcd") +
							 Chunk("data", kFiveFrames)),
			true},
		// libsndfile's reading ends before a list whose member wraps its
		// count: at a second format chunk, whose body it reads as marks, and
		// at a mark it cannot print at a position of a multiple of 4
		{"a second format chunk after the data",
			Riff("RIFF", FmtChunk(8) + Chunk("data", std::string(8, '\x80')) + FmtChunk(8) + "LIST" + U32(20, false) + "INFO" +
							 "XXXX" + U32(0xFFFFFFF8, false) + std::string(8, '\xff')),
			true},
		{"a mark it cannot print after the data",
			Riff("RIFF", FmtChunk(8) + Chunk("data", std::string(8, '\x80')) + Chunk("ab\x01" "d", "abcd") + "LIST" +
							 U32(20, false) + "INFO" + "XXXX" + U32(0xFFFFFFF8, false) + std::string(8, '\xff')),
			true},
	};
	for (const auto& file : files) {
		SCOPED_TRACE(file.name);
		const int64_t expected = FramesLibsndfileReads(file.bytes);
		EXPECT_EQ(file.plays, expected > 0) << expected;
		MemoryFiles::Files()["listed.wav"] = file.bytes;
		for (bool fromMemory : {true, false}) {
			AudioSound* sound = nullptr;
			const int result = fromMemory
				? mSystem->CreateSound(file.bytes.data(), AUDIO_OPENMEMORY, file.bytes.size(), &sound)
				: mSystem->CreateSound("listed.wav", AUDIO_CREATESAMPLE, 0, &sound);
			if (expected < 0) {
				EXPECT_EQ(AUDIO_ERR_FORMAT, result) << fromMemory;
				continue;
			}
			// every file of the table is tried, whichever fails
			EXPECT_EQ(AUDIO_OK, result) << fromMemory;
			if (result != AUDIO_OK) continue;
			EXPECT_EQ(expected, static_cast<int64_t>(sound->GetFrames())) << fromMemory;
		}
	}
}

// Every kind of list member libsndfile tells apart, at sizes near the end of
// an INFO or adtl list before the data, little- and big-endian, with spare
// bytes and another member after it: each file loads exactly when libsndfile
// plays it. (A text, note or label ends libsndfile's reading of a list: the
// member after it is never read, even one whose size would wrap its count.)
TEST_F(AudioSystemTest, ListMembersNearTheirListsEndLoadAsLibsndfileReadsThem) {
	const std::string kinds[] = {"ISFT", "ICOP", "IARL", "IART", "ICMT", "ICRD", "IENG", "IGNR", "INAM", "IPRD", "ISBJ",
		"ISRC", "IAUT", "ITRK", "labl", "note", "ltxt", "DISP", "exif", "INFO", "adtl", "data", std::string(4, '\0'), "XXXX"};
	const std::string bareMarks[] = {"exif", "INFO", "adtl", "data", std::string(4, '\0')};
	size_t tried = 0;
	std::vector<std::string> mismatches;
	// a regression to reading a wrapping member ends the test process here
	alarm(300);
	for (const bool bigEndian : {false, true}) {
		const std::string wrapping = "XXXX" + U32(0xFFFFFFF8, bigEndian) + std::string(8, '\xff');
		const std::string afters[] = {"", "exif", "exif" + Chunk("emnt", "ab", bigEndian), Chunk("note", "ab", bigEndian),
			Chunk("IART", "abc", bigEndian), wrapping};
		for (const char* type : {"INFO", "adtl"}) {
			for (const std::string& kind : kinds) {
				const bool bare = std::find(std::begin(bareMarks), std::end(bareMarks), kind) != std::end(bareMarks);
				const bool endsList = kind == "note" || kind == "ltxt" || kind == "DISP";
				for (uint32_t bodySize = 0; bodySize <= (bare ? 0 : 5); ++bodySize) {
					for (uint32_t spare = 0; spare <= 3; ++spare) {
						for (const std::string& after : afters) {
							// only what libsndfile stops before may wrap its count
							if (after == wrapping && !endsList) continue;
							const std::string member = bare ? kind : kind + U32(bodySize, bigEndian) + std::string(bodySize, 'm');
							const std::string body = type + member + std::string(spare, 'e') + after;
							for (int delta = -3; delta <= 1; ++delta) {
								const std::string file = Riff(bigEndian ? "RIFX" : "RIFF",
									FmtChunk(8, bigEndian) + "LIST" + U32(static_cast<uint32_t>(body.size() + delta), bigEndian) +
										body + Chunk("data", std::string(37, '\x80'), bigEndian),
									bigEndian);
								++tried;
								const int64_t expected = FramesLibsndfileReads(file);
								AudioSound* sound = nullptr;
								testing::internal::CaptureStdout();
								const int result = mSystem->CreateSound(file.data(), AUDIO_OPENMEMORY, file.size(), &sound);
								testing::internal::GetCapturedStdout();
								const int64_t frames = result == AUDIO_OK ? static_cast<int64_t>(sound->GetFrames()) : -1;
								if (sound) mSystem->ReleaseSound(sound);
								if (frames != expected) {
									mismatches.push_back(std::string(bigEndian ? "RIFX " : "RIFF ") + type + " " +
										PrintableBytes(body) + " declared " + std::to_string(body.size() + delta) +
										": libsndfile " + std::to_string(expected) + ", here " + std::to_string(frames));
								}
							}
						}
					}
				}
			}
		}
	}
	alarm(0);
	EXPECT_GT(tried, 10000u);
	EXPECT_EQ(mismatches.size(), 0u);
	for (size_t i = 0; i < mismatches.size() && i < 20; ++i) ADD_FAILURE() << mismatches[i];
}

TEST_F(AudioSystemTest, MemorySoundsAreCopiesOfTheirBytes) {
	std::string bytes = EncodeSound(kWavFloat48kMono, std::vector<float>(480, 0.5f));
	AudioSound* sample = Load(bytes);
	AudioSound* stream = Load(bytes, AUDIO_CREATESTREAM);
	bytes.assign(bytes.size(), '\0');
	bytes.clear();
	bytes.shrink_to_fit();
	Play(sample);
	EXPECT_EQ(0.5f, Pull(0.001)[0]);
	Pull(0.01);
	Play(stream);
	EXPECT_EQ(0.5f, Pull(0.001)[0]);
}

// A forged FLAC header declaring 2^36 - 1 frames: the sample holds what decodes.
TEST_F(AudioSystemTest, AHeaderFrameCountIsNotBelieved) {
	std::string flac = EncodeSound(kFlac16, std::vector<float>(4800, 0.5f));
	ASSERT_EQ("fLaC", flac.substr(0, 4));
	// STREAMINFO: 36 bits of total samples end at byte 25
	flac[21] = static_cast<char>(flac[21] | 0x0F);
	for (int i = 22; i <= 25; ++i) flac[i] = '\xff';
	AudioSound* forged = Load(flac);
	ASSERT_NE(nullptr, forged);
	EXPECT_EQ(4800u, forged->GetFrames());

	// an MP3 cut short keeps the frames that decode, whatever its tag says
	const std::string mp3 = EncodeSound(kMp3, Sine(1000.0, 0.5f, 1.0, kRate));
	const std::string cut = mp3.substr(0, mp3.size() / 5);
	AudioSound* shortened = Load(cut);
	ASSERT_NE(nullptr, shortened);
	EXPECT_GT(shortened->GetFrames(), 4800u);
	EXPECT_LT(shortened->GetFrames(), 16000u);
	const AudioChannel channel = Play(shortened);
	const std::vector<float> out = Pull(1.0);
	EXPECT_FALSE(IsPlaying(channel));
	EXPECT_LE(SoundingFrames(out), shortened->GetFrames());
}

TEST_F(AudioSystemTest, ALongStreamPlaysItsFileInBoundedMemory) {
	// a pattern no two neighbouring seconds share, so a slip shows
	std::vector<float> frames(60 * kRate);
	for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>((i * 7919) % 20011) / 20011.0f - 0.5f;
	MemoryFiles::Files()["long"] = EncodeSound(kWavFloat48kMono, frames);
	AudioSound* stream = nullptr;
	ASSERT_EQ(AUDIO_OK, mSystem->CreateSound("long", AUDIO_CREATESTREAM, 0, &stream));
	const size_t before = AudioMemory::Current();
	const AudioChannel channel = Play(stream);
	std::vector<float> out(2 * 4800);
	size_t at = 0;
	size_t mostHeld = 0;
	while (at < frames.size()) {
		ASSERT_EQ(AUDIO_OK, mSystem->Mix(out.data(), 4800));
		for (size_t i = 0; i < 4800; ++i, ++at) ASSERT_EQ(frames[at], out[i * 2]) << at;
		mostHeld = std::max(mostHeld, AudioMemory::Current());
	}
	EXPECT_LE(mostHeld, before + 64 * 1024);
	ASSERT_EQ(AUDIO_OK, mSystem->Mix(out.data(), 1));
	EXPECT_FALSE(IsPlaying(channel));
}

TEST_F(AudioSystemTest, AStreamLoopsItsCountAndRestartsOnEachPlay) {
	const std::vector<float> level(20000, 0.5f);
	AudioSound* stream = Load(EncodeSound(kWavFloat48kMono, level), AUDIO_CREATESTREAM);
	Play(stream, 1.0f, 1.0f, 0.0f, 2);
	EXPECT_EQ(60000u, SoundingFrames(Pull(2.0)));
	const AudioChannel first = Play(stream, 1.0f, 1.0f, 0.0f, -1);
	Pull(0.1);
	const AudioChannel second = Play(stream);
	EXPECT_FALSE(IsPlaying(first));
	EXPECT_EQ(20000u, SoundingFrames(Pull(1.0)));
	EXPECT_FALSE(IsPlaying(second));
}

TEST_F(AudioSystemTest, WithoutADeviceUpdateMixesWhatTheClockAdvanced) {
	QXSystemClock::SetTestTime(10.0);
	AudioSound* sound = Load(EncodeSound(kWavFloat48kMono, std::vector<float>(24000, 0.5f)));
	const AudioChannel channel = Play(sound);
	EXPECT_FALSE(mSystem->HasDevice());
	mSystem->Update();
	QXSystemClock::SetTestTime(10.4);
	mSystem->Update();
	EXPECT_TRUE(IsPlaying(channel));
	// suspended time is not mixed
	mSystem->MixerSuspend();
	QXSystemClock::SetTestTime(20.0);
	mSystem->Update();
	mSystem->MixerResume();
	mSystem->Update();
	EXPECT_TRUE(IsPlaying(channel));
	QXSystemClock::SetTestTime(20.11);
	mSystem->Update();
	EXPECT_FALSE(IsPlaying(channel));
	QXSystemClock::ClearTestTime();
}

} // namespace
