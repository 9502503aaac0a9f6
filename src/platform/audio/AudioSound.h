#ifndef AUDIO_SOUND_H
#define AUDIO_SOUND_H

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Modes of AudioSystem::CreateSound.
enum : uint32_t {
	AUDIO_CREATESTREAM = 0x80,
	AUDIO_CREATESAMPLE = 0x100,
	AUDIO_OPENMEMORY = 0x800,
};

// One loaded sound of a system: a sample decoded whole into memory, or a
// stream decoded while it plays. Made and freed by its AudioSystem.
class AudioSound {
public:
	// Decoded samples above this are refused: a file header may declare any
	// frame count, and only the frames that really decode are kept.
	static const size_t kMaxSampleBytes = size_t(1) << 30;
	// frames decoded per step while a sample loads
	static const size_t kDecodeBlockFrames = 16384;

	~AudioSound();
	AudioSound(const AudioSound&) = delete;
	AudioSound& operator=(const AudioSound&) = delete;

	// A sample of the whole decoder's output, or a stream over it with a
	// ring of that many frames; an AudioResult, with the sound in `sound`
	// on success.
	static int Make(std::unique_ptr<AudioDecoder> decoder, bool stream, uint32_t ringFrames, AudioSound** sound);

	bool IsStream() const { return mStream != nullptr; }
	AudioStream* GetStream() { return mStream.get(); }
	uint32_t GetChannels() const { return mChannels; }
	uint32_t GetRate() const { return mRate; }
	// a sample's frames and their interleaved data
	size_t GetFrames() const { return mFrames; }
	const float* GetData() const { return mData; }

private:
	AudioSound() = default;
	int DecodeAll(AudioDecoder& decoder);

	uint32_t mChannels = 0;
	uint32_t mRate = 0;
	float* mData = nullptr;
	size_t mFrames = 0;
	size_t mCapacityBytes = 0;
	std::unique_ptr<AudioStream> mStream;
};

#endif
