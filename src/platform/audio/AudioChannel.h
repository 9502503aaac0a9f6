#ifndef AUDIO_CHANNEL_H
#define AUDIO_CHANNEL_H

#include <cstdint>

// Loop modes of AudioChannel::SetMode.
enum : uint32_t {
	AUDIO_LOOP_OFF = 1,
	AUDIO_LOOP_NORMAL = 2,
};

// A handle to one play of a sound: the system, the voice and the voice's
// generation at the play. Once the voice stopped, ended or went to another
// play, or its system closed, every call is refused with
// AUDIO_ERR_INVALID_HANDLE and changes nothing. A default handle is null.
class AudioChannel {
public:
	explicit operator bool() const { return mSystem != 0; }
	bool operator==(const AudioChannel& other) const {
		return mSystem == other.mSystem && mVoice == other.mVoice && mGeneration == other.mGeneration;
	}

	// AudioResults. Volume, pitch and pan that are not finite are refused;
	// a pitch of 0 or below holds the voice where it is.
	int Stop() const;
	int SetVolume(float volume) const;
	int SetPitch(float pitch) const;
	int SetPan(float pan) const;
	int SetPaused(bool paused) const;
	int SetMode(uint32_t mode) const;
	// -1 loops for ever, 0 plays once, n plays n more times
	int SetLoopCount(int count) const;
	int IsPlaying(bool* playing) const;

private:
	friend class AudioSystem;

	uint32_t mSystem = 0;
	uint32_t mVoice = 0;
	uint64_t mGeneration = 0;
};

#endif
