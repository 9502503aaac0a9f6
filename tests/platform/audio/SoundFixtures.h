#ifndef PLATFORM_AUDIO_TESTS_SOUND_FIXTURES_H
#define PLATFORM_AUDIO_TESTS_SOUND_FIXTURES_H

#include "platform/audio/AudioFileCallbacks.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Sound files made at test time with libsndfile's own writers, so each test
// states what its file holds: interleaved float frames in, encoded bytes out.
struct SoundEncoding {
	int format; // SF_FORMAT_* major | subtype
	int rate;
	int channels;
};

extern const SoundEncoding kWavFloat48kMono;
extern const SoundEncoding kWavPcm16;
extern const SoundEncoding kOggVorbis;
extern const SoundEncoding kFlac16;
extern const SoundEncoding kMp3;

std::string EncodeSound(const SoundEncoding& encoding, const std::vector<float>& frames, int rate = 0, int channels = 0);
// As EncodeSound, with a title and a comment set once the frames are
// written: libsndfile puts their list after the sound data.
std::string EncodeSoundWithTags(
	const SoundEncoding& encoding, const std::vector<float>& frames, const char* title, const char* comment);
// The frames libsndfile itself reads from a file's bytes; -1 when it refuses them.
int64_t FramesLibsndfileReads(const std::string& bytes);

// A sine of a frequency and amplitude, mono, `seconds` long at `rate`.
std::vector<float> Sine(double frequency, float amplitude, double seconds, int rate);

// Crossings of the level from below to above in one channel of
// interleaved frames: a sine's frequency times its length.
size_t RisingZeroCrossings(const std::vector<float>& frames, int channels, int channel);
float PeakOf(const std::vector<float>& frames, int channels, int channel);
// frames after the last one that is not silent in either channel
size_t SoundingFrames(const std::vector<float>& stereo);

// Files the kit opens through its callbacks, held in memory by name.
class MemoryFiles {
public:
	static std::map<std::string, std::string>& Files();
	static AudioFileCallbacks Callbacks();
	// bytes read through the callbacks since the last reset
	static uint64_t BytesRead();
	static void ResetBytesRead();
};

#endif
