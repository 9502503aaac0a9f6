#include "SoundFixtures.h"

#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

// SDL's disk driver writes what the device plays to a file, in real time:
// the device path, callback and stream thread included, heard by reading it
// back. Plays the bytes as a stream at the volume and pitch on a device of
// that block length until the voice ends, and returns the file's frames.
std::vector<float> PlayOnDiskDevice(uint32_t blockFrames, const std::string& bytes, float volume, float pitch) {
	char folder[] = "/tmp/kivo-audio-XXXXXX";
	EXPECT_NE(nullptr, mkdtemp(folder));
	const std::string path = std::string(folder) + "/speaker.raw";
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
	AudioSystem::SetNullOutput(false);

	AudioSystem* system = nullptr;
	EXPECT_EQ(AUDIO_OK, AudioSystem::Create(&system));
	EXPECT_EQ(AUDIO_OK, system->SetDSPBufferSize(blockFrames, 4));
	EXPECT_EQ(AUDIO_OK, system->Init(4));
	EXPECT_TRUE(system->HasDevice());
	float unused[2];
	EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, system->Mix(unused, 1));
	AudioSound* stream = nullptr;
	EXPECT_EQ(AUDIO_OK, system->CreateSound(bytes.data(), AUDIO_OPENMEMORY | AUDIO_CREATESTREAM, bytes.size(), &stream));
	AudioChannel channel;
	EXPECT_EQ(AUDIO_OK, system->PlaySound(stream, nullptr, true, &channel));
	channel.SetVolume(volume);
	channel.SetPitch(pitch);
	channel.SetPaused(false);
	// the device plays in real time; nothing signals the end but the voice itself
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	bool playing = true;
	while (playing && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		playing = false;
		channel.IsPlaying(&playing);
	}
	EXPECT_FALSE(playing);
	// closing stops the device, so the file is whole
	system->Release();

	std::ifstream file(path, std::ios::binary);
	const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	std::vector<float> out(written.size() / sizeof(float));
	memcpy(out.data(), written.data(), out.size() * sizeof(float));
	unlink(path.c_str());
	rmdir(folder);
	return out;
}

TEST(AudioDevice, TheDiskDriversFileHoldsTheSineAtItsFrequencyAndLevel) {
	const std::vector<float> out =
		PlayOnDiskDevice(512, EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 0.25, 48000)), 0.5f, 1.0f);
	ASSERT_GE(out.size(), 2u * 12000u);
	EXPECT_NEAR(0.4f, PeakOf(out, 2, 0), 1e-4f);
	EXPECT_NEAR(0.4f, PeakOf(out, 2, 1), 1e-4f);
	EXPECT_NEAR(250.0, static_cast<double>(RisingZeroCrossings(out, 2, 0)), 2.0);
}

// A block of 8192 frames at pitch 2.5 reads 20,480 frames of the stream:
// more than the least ring holds, so the ring must be sized for the device.
TEST(AudioDevice, AStreamReadFasterThanTheLeastRingHoldsPlaysWithoutGaps) {
	const std::vector<float> out =
		PlayOnDiskDevice(8192, EncodeSound(kWavFloat48kMono, std::vector<float>(120000, 0.5f)), 1.0f, 2.5f);
	size_t first = 0;
	while (first < out.size() / 2 && out[first * 2] == 0.0f) ++first;
	const size_t end = SoundingFrames(out);
	ASSERT_LT(first, end);
	size_t silent = 0;
	for (size_t i = first; i < end; ++i) silent += out[i * 2] == 0.0f;
	EXPECT_EQ(0u, silent);
	EXPECT_NEAR(48000.0, static_cast<double>(end - first), 2.0);
}

} // namespace
