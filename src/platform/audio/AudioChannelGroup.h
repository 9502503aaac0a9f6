#ifndef AUDIO_CHANNEL_GROUP_H
#define AUDIO_CHANNEL_GROUP_H

#include "qx-util/streams/STLString.h"

class AudioSystem;

// A group of voices with one volume and mute. A group made by the system
// sits under its master group, so the master's volume and mute act on it.
class AudioChannelGroup {
public:
	AudioChannelGroup(AudioSystem& system, const char* name, AudioChannelGroup* parent);

	// AudioResults; a volume that is not finite is refused.
	int SetVolume(float volume);
	int GetVolume(float* volume);
	int SetMute(bool mute);
	int GetMute(bool* mute);

	const STLString& GetName() const { return mName; }

private:
	friend class AudioSystem;

	AudioSystem& mSystem;
	STLString mName;
	AudioChannelGroup* mParent;
	float mVolume = 1.0f;
	bool mMute = false;
};

#endif
