#ifndef KIVO_FMOD_STUDIO_H
#define KIVO_FMOD_STUDIO_H

#include "kivo-core/KIVOGlobals.h"
#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

class AudioChannelGroup;
class AudioSystem;

// The context's sound system: one system of the audio kit, its master group
// and the groups "music" and "effects". Every file the kit opens goes
// through the engine's file streams, so sounds load from mounted archives too.
class KIVOFmodStudio : public KIVOGlobalClass<KIVOFmodStudio, KIVOLuaObject> {
public:
	KIVOFmodStudio();
	~KIVOFmodStudio() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOFmodStudio"; }
	void FillClassTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	AudioSystem* GetSoundSys() { return mSoundSys; }
	AudioChannelGroup* GetMainChannelGroup() { return mMainChannelGroup; }
	AudioChannelGroup* GetBGMChannelGroup() { return mBGMChannelGroup; }
	AudioChannelGroup* GetSFXChannelGroup() { return mSFXChannelGroup; }

	// True for success; otherwise prints "FMOD Error: " and the kit's text
	// while logging is on.
	static bool CheckResult(int result);
	// The same for opening a file: a missing one is named by its whole path.
	static bool CheckOpenResult(int result, const char* path);
	static void SetLogEnabled(bool enabled);

	void Init(uint32_t maxChannels, uint32_t dspBufferLength, uint32_t dspBufferCount, uint32_t sampleRate);
	void Update();
	void MixerSuspend();
	void MixerResume();
	void Close();

private:
	static int _init(lua_State* L);
	static int _getMemoryStats(lua_State* L);
	static int _getVolume(lua_State* L);
	static int _getBGMVolume(lua_State* L);
	static int _getSFXVolume(lua_State* L);
	static int _setVolume(lua_State* L);
	static int _setBGMVolume(lua_State* L);
	static int _setSFXVolume(lua_State* L);
	static int _mute(lua_State* L);
	static int _muteBGM(lua_State* L);
	static int _muteSFX(lua_State* L);
	static int _setLogEnabled(lua_State* L);

	static AudioChannelGroup* FindGroup(AudioChannelGroup* KIVOFmodStudio::*group);
	static int PushGroupVolume(lua_State* L, AudioChannelGroup* group);
	static void SetGroupVolume(lua_State* L, AudioChannelGroup* group);
	static void SetGroupMute(lua_State* L, AudioChannelGroup* group);

	AudioSystem* mSoundSys = nullptr;
	AudioChannelGroup* mMainChannelGroup = nullptr;
	AudioChannelGroup* mBGMChannelGroup = nullptr;
	AudioChannelGroup* mSFXChannelGroup = nullptr;
};

#endif
