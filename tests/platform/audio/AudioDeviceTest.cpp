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

// SDL's disk driver writes what the device plays to a file: the device
// path, callback and stream thread included, heard by reading it back.
TEST(AudioDevice, TheDiskDriversFileHoldsTheSineAtItsFrequencyAndLevel) {
	char folder[] = "/tmp/kivo-audio-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(folder));
	const std::string path = std::string(folder) + "/speaker.raw";
	setenv("SDL_AUDIODRIVER", "disk", 1);
	setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
	AudioSystem::SetNullOutput(false);

	AudioSystem* system = nullptr;
	ASSERT_EQ(AUDIO_OK, AudioSystem::Create(&system));
	ASSERT_EQ(AUDIO_OK, system->SetDSPBufferSize(512, 4));
	ASSERT_EQ(AUDIO_OK, system->Init(4));
	ASSERT_TRUE(system->HasDevice());
	float unused[2];
	EXPECT_EQ(AUDIO_ERR_INVALID_PARAM, system->Mix(unused, 1));
	const std::string sine = EncodeSound(kWavFloat48kMono, Sine(1000.0, 0.8f, 0.25, 48000));
	AudioSound* stream = nullptr;
	ASSERT_EQ(AUDIO_OK, system->CreateSound(sine.data(), AUDIO_OPENMEMORY | AUDIO_CREATESTREAM, sine.size(), &stream));
	AudioChannel channel;
	ASSERT_EQ(AUDIO_OK, system->PlaySound(stream, nullptr, true, &channel));
	channel.SetVolume(0.5f);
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
	const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	std::vector<float> out(bytes.size() / sizeof(float));
	memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
	ASSERT_GE(out.size(), 2u * 12000u);
	EXPECT_NEAR(0.4f, PeakOf(out, 2, 0), 1e-4f);
	EXPECT_NEAR(0.4f, PeakOf(out, 2, 1), 1e-4f);
	EXPECT_NEAR(250.0, static_cast<double>(RisingZeroCrossings(out, 2, 0)), 2.0);
	unlink(path.c_str());
	rmdir(folder);
}

} // namespace
