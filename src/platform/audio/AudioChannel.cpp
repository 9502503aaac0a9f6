/*
 * Carries out a handle's calls on the voice it names. Each method checks its argument first, then
 * passes AudioSystem::ChangeVoice a small lambda that does the work on the voice it is given. The
 * handle itself is never altered, which is why the methods are const, and the result of
 * ChangeVoice goes back to the caller as it is.
 */
#include "platform/audio/AudioChannel.h"

#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioSystem.h"

#include <cmath>

int AudioChannel::Stop() const {
	return AudioSystem::ChangeVoice(*this, [](AudioSystem& system, AudioSystem::Voice& voice) { system.EndVoice(voice); });
}

int AudioChannel::SetVolume(float volume) const {
	if (!std::isfinite(volume)) return AUDIO_ERR_INVALID_PARAM;
	return AudioSystem::ChangeVoice(*this, [volume](AudioSystem&, AudioSystem::Voice& voice) { voice.mVolume = volume; });
}

int AudioChannel::SetPitch(float pitch) const {
	if (!std::isfinite(pitch)) return AUDIO_ERR_INVALID_PARAM;
	return AudioSystem::ChangeVoice(*this, [pitch](AudioSystem&, AudioSystem::Voice& voice) { voice.mPitch = pitch; });
}

int AudioChannel::SetPan(float pan) const {
	if (!std::isfinite(pan)) return AUDIO_ERR_INVALID_PARAM;
	return AudioSystem::ChangeVoice(*this, [pan](AudioSystem&, AudioSystem::Voice& voice) { voice.mPan = pan; });
}

int AudioChannel::SetPaused(bool paused) const {
	return AudioSystem::ChangeVoice(*this, [paused](AudioSystem&, AudioSystem::Voice& voice) { voice.mPaused = paused; });
}

// Compared as whole values, not bits: 1 and 2 pass, 3 is refused.
int AudioChannel::SetMode(uint32_t mode) const {
	if (mode != AUDIO_LOOP_OFF && mode != AUDIO_LOOP_NORMAL) return AUDIO_ERR_INVALID_PARAM;
	return AudioSystem::ChangeVoice(*this, [mode](AudioSystem&, AudioSystem::Voice& voice) { voice.mMode = mode; });
}

int AudioChannel::SetLoopCount(int count) const {
	if (count < -1) return AUDIO_ERR_INVALID_PARAM;
	return AudioSystem::ChangeVoice(*this, [count](AudioSystem&, AudioSystem::Voice& voice) { voice.mLoopsLeft = count; });
}

// The answer is whether the lambda ran: a stale handle leaves false and returns the error. A
// paused voice still counts as playing.
int AudioChannel::IsPlaying(bool* playing) const {
	if (!playing) return AUDIO_ERR_INVALID_PARAM;
	*playing = false;
	return AudioSystem::ChangeVoice(*this, [playing](AudioSystem&, AudioSystem::Voice&) { *playing = true; });
}
