/*
 * Keeps a group's own volume and mute, refusing bad arguments before anything is touched. The
 * setters write under the system's mix mutex, so a caller already holding it must not call them.
 */
#include "platform/audio/AudioChannelGroup.h"

#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioSystem.h"

#include <cmath>

AudioChannelGroup::AudioChannelGroup(AudioSystem& system, const char* name, AudioChannelGroup* parent)
	: mSystem(system), mName(name), mParent(parent) {}

int AudioChannelGroup::SetVolume(float volume) {
	if (!std::isfinite(volume)) return AUDIO_ERR_INVALID_PARAM;
	std::lock_guard<std::mutex> lock(mSystem.mMixMutex);
	mVolume = volume;
	return AUDIO_OK;
}

// Gives this group's own volume; the parent's is not multiplied in.
int AudioChannelGroup::GetVolume(float* volume) {
	if (!volume) return AUDIO_ERR_INVALID_PARAM;
	*volume = mVolume;
	return AUDIO_OK;
}

int AudioChannelGroup::SetMute(bool mute) {
	std::lock_guard<std::mutex> lock(mSystem.mMixMutex);
	mMute = mute;
	return AUDIO_OK;
}

int AudioChannelGroup::GetMute(bool* mute) {
	if (!mute) return AUDIO_ERR_INVALID_PARAM;
	*mute = mMute;
	return AUDIO_OK;
}
