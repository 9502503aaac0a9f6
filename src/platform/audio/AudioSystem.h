#ifndef AUDIO_SYSTEM_H
#define AUDIO_SYSTEM_H

#include "platform/audio/AudioChannel.h"
#include "platform/audio/AudioChannelGroup.h"
#include "platform/audio/AudioFileCallbacks.h"
#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioSound.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The audio kit's sound system: loads sounds, plays them on a fixed number
// of voices in channel groups and mixes them in floats. Each voice is
// resampled by its sound's rate times its pitch (linear), scaled by its
// volume times its group's and the master group's, and placed by a balance
// pan (both sides at full level at 0); the sum is clipped at +-1.
//
// Output goes to an SDL2 audio device (48 kHz stereo float unless set
// otherwise), whose callback only mixes what is decoded already: a stream
// thread decodes streams ahead. Without a device (none opens, or the null
// output is asked for), Update mixes as much as the process clock moved, on
// the calling thread, so sounds end in frame time; Mix pulls blocks directly.
//
// Every call answers an AudioResult. All calls but the device callback run
// on one thread, the main thread.
class AudioSystem {
public:
	static const uint32_t kMaxChannels = 4096;
	// Steps beyond this rate (pitch times the sound's rate over the
	// output's) play at it, so no pitch skips through data or loops unboundedly.
	static constexpr double kMaxStep = 64.0;

	static int Create(AudioSystem** system);
	// Closes, then frees the system.
	int Release();

	// For every system made from now on: mix on demand without a device.
	static void SetNullOutput(bool null);
	static bool IsNullOutput();
	// Before SDL opens a device, output or capture: the ALSA library's own
	// lines on standard error (eight where there is no sound card) are
	// silenced; what matters is said by the caller, once.
	static void QuietDeviceLibraries();

	int GetDSPBufferSize(uint32_t* length, int* count);
	// The device takes a power of two from 64 to 16384 frames a block and
	// 2 to 16 blocks; anything else is refused.
	int SetDSPBufferSize(uint32_t length, int count);
	// The nearest block length and count the device takes (a tie goes to
	// the larger), so a caller may round instead of being refused.
	static void NearestDSPBufferSize(uint32_t* length, int* count);
	int SetSoftwareFormat(int sampleRate);
	int Init(int maxChannels);
	// Stops the device and the stream thread before freeing the sounds,
	// voices and groups they read; handles of this system are refused after.
	int Close();
	int Update();
	int MixerSuspend();
	int MixerResume();
	bool IsMixerSuspended() const { return mSuspended; }

	int GetMasterChannelGroup(AudioChannelGroup** group);
	int CreateChannelGroup(const char* name, AudioChannelGroup** group);
	int SetFileSystem(const AudioFileCallbacks& callbacks);

	// `data` is a file name, or with AUDIO_OPENMEMORY `length` bytes that
	// are copied before this returns. Without AUDIO_CREATESTREAM a sample.
	int CreateSound(const char* data, uint32_t mode, size_t length, AudioSound** sound);
	// Stops the voices that play it first, as the mixer reads its data.
	int ReleaseSound(AudioSound* sound);
	// A null group is the master group. A play past the voices takes the
	// voice that started longest ago.
	int PlaySound(AudioSound* sound, AudioChannelGroup* group, bool paused, AudioChannel* channel);

	// Bytes the mixer holds now and the most it has held at once.
	static int GetMemoryStats(size_t* current, size_t* peak, bool blocking);

	bool IsInitialized() const { return mInitialized; }
	bool HasDevice() const { return mDevice != 0; }
	uint32_t GetOutputRate() const { return mOutputRate; }
	// Mixes `frames` stereo frames into `out` (interleaved). Only without a
	// device: the device's callback is the one mixer then.
	int Mix(float* out, uint32_t frames);

private:
	friend class AudioChannel;
	friend class AudioChannelGroup;

	struct Voice {
		AudioSound* mSound = nullptr;
		AudioChannelGroup* mGroup = nullptr;
		uint64_t mGeneration = 0;
		uint64_t mStartOrder = 0;
		// a sample's position in frames; a stream's fraction past its read index
		double mPosition = 0.0;
		float mVolume = 1.0f;
		float mPitch = 1.0f;
		float mPan = 0.0f;
		uint32_t mMode = AUDIO_LOOP_OFF;
		int64_t mLoopsLeft = 0;
		bool mActive = false;
		bool mPaused = false;
	};

	AudioSystem();
	~AudioSystem();

	static AudioSystem* Lookup(uint32_t serial);
	// Runs the change on the voice of the handle under the mix lock; the
	// system must still be open and the voice still that play.
	template <typename CHANGE>
	static int ChangeVoice(const AudioChannel& channel, CHANGE change) {
		AudioSystem* system = Lookup(channel.mSystem);
		if (!system) return AUDIO_ERR_INVALID_HANDLE;
		std::lock_guard<std::mutex> lock(system->mMixMutex);
		Voice* voice = system->FindVoice(channel);
		if (!voice) return AUDIO_ERR_INVALID_HANDLE;
		change(*system, *voice);
		return AUDIO_OK;
	}
	// The voice a handle names while it is its play, under the mix lock.
	Voice* FindVoice(const AudioChannel& channel);
	void EndVoice(Voice& voice);
	float GroupGain(const AudioChannelGroup* group) const;

	bool OpenDevice();
	static void ReportNoDevice();
	void CloseDevice();
	static void DeviceCallback(void* self, unsigned char* stream, int length);
	void StreamThreadMain();
	void FillStreams();
	void MixBlock(float* out, uint32_t frames);
	void MixSample(Voice& voice, float* out, uint32_t frames, float left, float right, double step);
	void MixStream(Voice& voice, float* out, uint32_t frames, float left, float right, double step);

	uint32_t mSerial = 0;
	bool mInitialized = false;
	uint32_t mOutputRate = 48000;
	uint32_t mBufferLength = 1024;
	int mBufferCount = 4;
	AudioFileCallbacks mFiles;

	// held by the mixer while it mixes, and by every call that changes what it reads
	std::mutex mMixMutex;
	std::vector<Voice> mVoices;
	uint64_t mPlayCount = 0;
	AudioChannelGroup* mMaster = nullptr;
	std::vector<AudioChannelGroup*> mGroups;

	// the sounds, guarded for the stream thread
	std::mutex mSoundsMutex;
	std::vector<AudioSound*> mSounds;

	uint32_t mDevice = 0;
	// Frames a stream's ring holds. The device's callback only mixes what is
	// decoded already, a whole block at the fastest step: the ring holds that.
	uint32_t mStreamRingFrames = AudioStream::kRingFrames;
	bool mSuspended = false;
	std::thread mStreamThread;
	std::mutex mStreamWakeMutex;
	std::condition_variable mStreamWake;
	bool mStreamStop = false;

	// the null output: clock time not mixed yet, and its scratch block
	double mLastClock = -1.0;
	double mPendingFrames = 0.0;
	std::vector<float> mScratch;
};

#endif
