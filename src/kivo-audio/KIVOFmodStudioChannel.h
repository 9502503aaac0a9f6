/*
 * Pairs a script node's remembered settings with the handle of its latest play. Setters and
 * attribute operations change the same stored fields, which outlive a single play. Pause, looping
 * and reuse have no attribute ids, so they are changed by their own methods alone.
 */
#ifndef KIVO_FMOD_STUDIO_CHANNEL_H
#define KIVO_FMOD_STUDIO_CHANNEL_H

#include "kivo-audio/KIVOFmodStudioSound.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "platform/audio/AudioChannel.h"

#include <cstdint>

// Plays sounds, one play at a time unless reusable. A node with volume,
// pitch and pan attributes, kept here so they can be set, eased and linked
// before anything plays; each play gets them all before it sounds.
class KIVOFmodStudioChannel : public virtual KIVONode {
public:
	typedef KIVONodeAttr<KIVOFmodStudioChannel> KIVOFmodStudioChannelAttr;

	// Bare indexes that HandleAttrOp switches on, so a new attribute needs its own value and a
	// case there.
	enum : uint32_t {
		ATTR_VOLUME = 0,
		ATTR_PITCH = 1,
		ATTR_PAN = 2,
	};

	KIVOFmodStudioChannel();
	~KIVOFmodStudioChannel() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFmodStudioChannel"; }
	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void Play(KIVOFmodStudioSound* sound, int loopCount);
	void Stop();
	bool IsPlaying();
	void SetVolume(float volume);
	void SetPitch(float pitch);
	void SetPan(float pan);
	void SetPaused(bool paused);
	// Read when Play starts a voice; one already running keeps the loop count it was given.
	void SetLooping(bool looping) { mLooping = looping; }
	void SetReusable(bool reusable) { mReusable = reusable; }

	float GetVolume() const { return mVolume; }
	float GetPitch() const { return mPitch; }
	float GetPan() const { return mPan; }
	KIVOFmodStudioSound* GetSound() { return mSound.Get(); }

private:
	static int _play(lua_State* L);
	static int _stop(lua_State* L);
	static int _isPlaying(lua_State* L);
	static int _getVolume(lua_State* L);
	static int _getPitch(lua_State* L);
	static int _getPan(lua_State* L);
	static int _setVolume(lua_State* L);
	static int _setPitch(lua_State* L);
	static int _setPan(lua_State* L);
	static int _setPaused(lua_State* L);
	static int _setLooping(lua_State* L);
	static int _setReusable(lua_State* L);
	static int _moveVolume(lua_State* L);
	static int _seekVolume(lua_State* L);

	int PushVolumeDriver(KIVOLuaState& state, float delta);

	// The sound last passed to Play. Stop leaves it in place, so GetSound still answers after the
	// play has ended.
	KIVOLuaSharedPtr<KIVOFmodStudioSound> mSound;
	// Empty before the first play and after Stop. A play that ends by itself leaves the handle set
	// but stale, so a set handle does not prove that anything sounds.
	AudioChannel mChannel;
	float mPitch = 1.0f;
	float mPan = 0.0f;
	float mVolume = 1.0f;
	// Not reset by Stop, so a channel left paused begins its next play paused.
	bool mPaused = false;
	bool mLooping = false;
	bool mReusable = false;
};

#endif
