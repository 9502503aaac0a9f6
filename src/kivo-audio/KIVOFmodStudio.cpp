/*
 * Runs one audio system per script context and offers it to Lua as a singleton class. Init creates
 * the system, settles its buffers and sample rate, starts it, then fetches the master group, adds
 * the two others and installs callbacks that read files through QXFileStream. The Lua volume and
 * mute functions reach one of the three group pointers through FindGroup; these are null before
 * Init and again after Close. Kit errors are reported through CheckResult, whose logging can be
 * switched from Lua.
 */
#include "kivo-audio/KIVOFmodStudio.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "platform/audio/AudioChannelGroup.h"
#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioSystem.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-vfs/QXLogOut.h"

#include <algorithm>
#include <climits>

namespace {

// one flag for every context, off when the process starts
bool sLogEnabled = false;

// The kit's file callbacks: each touches only the stream it was handed, and
// may run on the kit's stream thread.
int FmodFileOpen(const char* name, uint32_t* size, void** handle) {
	// The stream itself serves as the kit's handle. On success it lives until FmodFileClose
	// deletes it; on failure no handle is given out, so it has to be deleted here.
	QXFileStream* stream = new QXFileStream();
	if (!stream->OpenForRead(name)) {
		delete stream;
		*size = 0;
		return AUDIO_ERR_FILE_NOTFOUND;
	}
	*size = stream->GetLength();
	*handle = stream;
	return AUDIO_OK;
}

int FmodFileClose(void* handle) {
	QXFileStream* stream = static_cast<QXFileStream*>(handle);
	stream->Close();
	delete stream;
	return AUDIO_OK;
}

int FmodFileRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
	*bytesRead = static_cast<QXFileStream*>(handle)->ReadBytes(buffer, size);
	// A read of zero bytes is reported as the end of the file. A short read still succeeds: 40
	// bytes got out of 100 asked return AUDIO_OK with a count of 40.
	return *bytesRead ? AUDIO_OK : AUDIO_ERR_FILE_EOF;
}

int FmodFileSeek(void* handle, uint32_t position) {
	// SetCursor answers 0 for success, which is translated into the kit's result codes here.
	return static_cast<QXFileStream*>(handle)->SetCursor(position) == 0 ? AUDIO_OK : AUDIO_ERR_FILE_COULDNOTSEEK;
}

// Caps values above INT_MAX, since a plain cast would turn 3000000000 into a negative number.
int ToInt(uint32_t value) {
	return static_cast<int>(std::min<uint32_t>(value, INT_MAX));
}

} // namespace

KIVOFmodStudio::KIVOFmodStudio() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOFmodStudio::~KIVOFmodStudio() {
	Close();
}

KIVOLuaClass* KIVOFmodStudio::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOFmodStudio>::Get();
}

void KIVOFmodStudio::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOFmodStudio>::Get()->FinishRegistration();
}

void KIVOFmodStudio::FillClassTable(KIVOLuaState& state) {
	// The closing null pair marks the end of the list, as luaL_Reg arrays carry no length.
	const luaL_Reg functions[] = {
		{"getBGMVolume", _getBGMVolume},
		{"getMemoryStats", _getMemoryStats},
		{"getSFXVolume", _getSFXVolume},
		{"getVolume", _getVolume},
		{"init", _init},
		{"mute", _mute},
		{"muteBGM", _muteBGM},
		{"muteSFX", _muteSFX},
		{"setBGMVolume", _setBGMVolume},
		{"setLogEnabled", _setLogEnabled},
		{"setSFXVolume", _setSFXVolume},
		{"setVolume", _setVolume},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

bool KIVOFmodStudio::CheckResult(int result) {
	if (result == AUDIO_OK) return true;
	if (sLogEnabled) QXLogOut::Print("FMOD Error: %s\n", AudioErrorString(result));
	return false;
}

bool KIVOFmodStudio::CheckOpenResult(int result, const char* path) {
	// The longer message is for a missing file while logging is on. Other results, success
	// included, get CheckResult's usual handling.
	if (result != AUDIO_ERR_FILE_NOTFOUND || !sLogEnabled) return CheckResult(result);
	QXLogOut::Print(
		"FMOD Error: %s (%s)\n", AudioErrorString(result), QXFileTools::GetAbsoluteFilePath(path ? path : "").c_str());
	return false;
}

void KIVOFmodStudio::SetLogEnabled(bool enabled) {
	sLogEnabled = enabled;
}

void KIVOFmodStudio::Init(uint32_t maxChannels, uint32_t dspBufferLength, uint32_t dspBufferCount, uint32_t sampleRate) {
	// one system per context: a second would orphan the first's sounds and channels
	if (mSoundSys) {
		CheckResult(AUDIO_ERR_INITIALIZED);
		return;
	}
	if (!CheckResult(AudioSystem::Create(&mSoundSys))) return;
	// With both values 0 the kit's own buffer settings stay untouched. With one of them given, the
	// other is read from the system first, so a length of 512 with a count of 0 changes the length
	// and starts from the current count.
	if (dspBufferLength != 0 || dspBufferCount != 0) {
		uint32_t length = 0;
		int count = 0;
		if (!CheckResult(mSoundSys->GetDSPBufferSize(&length, &count))) return;
		if (dspBufferLength != 0) length = dspBufferLength;
		if (dspBufferCount != 0) count = ToInt(dspBufferCount);
		// a size the device does not take would leave the system uninitialised
		// for the session: the nearest one it takes serves
		const uint32_t askedLength = length;
		const int askedCount = count;
		AudioSystem::NearestDSPBufferSize(&length, &count);
		if (length != askedLength || count != askedCount) {
			KIVOLogPrintf("KIVOFmodStudio.init: DSP buffers of %u frames x %d taken as %u x %d\n", askedLength, askedCount,
				length, count);
		}
		if (!CheckResult(mSoundSys->SetDSPBufferSize(length, count))) return;
	}
	if (sampleRate != 0 && !CheckResult(mSoundSys->SetSoftwareFormat(ToInt(sampleRate)))) return;
	// The buffers and the sample rate are settled above, before the system is started here.
	if (!CheckResult(mSoundSys->Init(ToInt(maxChannels)))) return;
	if (!CheckResult(mSoundSys->GetMasterChannelGroup(&mMainChannelGroup))) return;
	// A failure to make either group is reported but does not end the setup, so the file callbacks
	// below are still installed.
	CheckResult(mSoundSys->CreateChannelGroup("effects", &mSFXChannelGroup));
	CheckResult(mSoundSys->CreateChannelGroup("music", &mBGMChannelGroup));
	AudioFileCallbacks files;
	files.open = FmodFileOpen;
	files.close = FmodFileClose;
	files.read = FmodFileRead;
	files.seek = FmodFileSeek;
	CheckResult(mSoundSys->SetFileSystem(files));
}

// Does nothing before Init or after Close, so the host can keep calling it each frame whether or
// not a script has started the sound.
void KIVOFmodStudio::Update() {
	if (mSoundSys) CheckResult(mSoundSys->Update());
}

void KIVOFmodStudio::MixerSuspend() {
	if (mSoundSys) CheckResult(mSoundSys->MixerSuspend());
}

void KIVOFmodStudio::MixerResume() {
	if (mSoundSys) CheckResult(mSoundSys->MixerResume());
}

// A second call returns at once because the first clears mSoundSys, so the destructor can follow
// an explicit Close. The group pointers are cleared along with the system, which makes FindGroup
// answer null instead of a group that went with it.
void KIVOFmodStudio::Close() {
	if (!mSoundSys) return;
	// a suspended mixer is woken before it is shut
	MixerResume();
	mSoundSys->Close();
	mSoundSys->Release();
	mSoundSys = nullptr;
	mMainChannelGroup = nullptr;
	mBGMChannelGroup = nullptr;
	mSFXChannelGroup = nullptr;
}

int KIVOFmodStudio::_init(lua_State* L) {
	KIVOLuaState state(L);
	// Without arguments a script gets 100 channels, and the zeros leave the buffers and the sample
	// rate as the kit has them.
	const uint32_t maxChannels = state.ReadValue<uint32_t>(1, 100);
	const uint32_t dspBufferLength = state.ReadValue<uint32_t>(2, 0);
	const uint32_t dspBufferCount = state.ReadValue<uint32_t>(3, 0);
	const uint32_t sampleRate = state.ReadValue<uint32_t>(4, 0);
	if (KIVOFmodStudio* self = KIVOFmodStudio::Find()) self->Init(maxChannels, dspBufferLength, dspBufferCount, sampleRate);
	return 0;
}

int KIVOFmodStudio::_getMemoryStats(lua_State* L) {
	KIVOLuaState state(L);
	size_t current = 0;
	size_t peak = 0;
	CheckResult(AudioSystem::GetMemoryStats(&current, &peak, state.ReadValue<bool>(1, false)));
	// Lua receives two results, the current figure first and then the peak.
	state.Push(static_cast<uint64_t>(current));
	state.Push(static_cast<uint64_t>(peak));
	return 2;
}

// Null also once the context's sound system was torn down.
AudioChannelGroup* KIVOFmodStudio::FindGroup(AudioChannelGroup* KIVOFmodStudio::*group) {
	// The member pointer lets each Lua function name the group it means, while the lookup of the
	// context's singleton stays in this one place.
	KIVOFmodStudio* self = Find();
	return self ? self->*group : nullptr;
}

int KIVOFmodStudio::PushGroupVolume(lua_State* L, AudioChannelGroup* group) {
	KIVOLuaState state(L);
	float volume = 0.0f;
	// The reset covers a failed call that may have written to volume. Lua gets a number in either
	// case: 0 for a missing group or a failed read.
	if (group && !CheckResult(group->GetVolume(&volume))) volume = 0.0f;
	state.Push(volume);
	return 1;
}

void KIVOFmodStudio::SetGroupVolume(lua_State* L, AudioChannelGroup* group) {
	KIVOLuaState state(L);
	// Without a group the value is dropped, not remembered: a volume set before init does not
	// reach the groups that init makes later.
	if (group) CheckResult(group->SetVolume(state.ReadValue<float>(1, 1.0f)));
}

void KIVOFmodStudio::SetGroupMute(lua_State* L, AudioChannelGroup* group) {
	KIVOLuaState state(L);
	// The fallback is false, so a call without an argument unmutes.
	if (group) CheckResult(group->SetMute(state.ReadValue<bool>(1, false)));
}

int KIVOFmodStudio::_getVolume(lua_State* L) {
	return PushGroupVolume(L, FindGroup(&KIVOFmodStudio::mMainChannelGroup));
}

int KIVOFmodStudio::_getBGMVolume(lua_State* L) {
	return PushGroupVolume(L, FindGroup(&KIVOFmodStudio::mBGMChannelGroup));
}

int KIVOFmodStudio::_getSFXVolume(lua_State* L) {
	return PushGroupVolume(L, FindGroup(&KIVOFmodStudio::mSFXChannelGroup));
}

int KIVOFmodStudio::_setVolume(lua_State* L) {
	SetGroupVolume(L, FindGroup(&KIVOFmodStudio::mMainChannelGroup));
	return 0;
}

int KIVOFmodStudio::_setBGMVolume(lua_State* L) {
	SetGroupVolume(L, FindGroup(&KIVOFmodStudio::mBGMChannelGroup));
	return 0;
}

int KIVOFmodStudio::_setSFXVolume(lua_State* L) {
	SetGroupVolume(L, FindGroup(&KIVOFmodStudio::mSFXChannelGroup));
	return 0;
}

int KIVOFmodStudio::_mute(lua_State* L) {
	SetGroupMute(L, FindGroup(&KIVOFmodStudio::mMainChannelGroup));
	return 0;
}

int KIVOFmodStudio::_muteBGM(lua_State* L) {
	SetGroupMute(L, FindGroup(&KIVOFmodStudio::mBGMChannelGroup));
	return 0;
}

int KIVOFmodStudio::_muteSFX(lua_State* L) {
	SetGroupMute(L, FindGroup(&KIVOFmodStudio::mSFXChannelGroup));
	return 0;
}

int KIVOFmodStudio::_setLogEnabled(lua_State* L) {
	KIVOLuaState state(L);
	// The fallback is true here, so a call without an argument turns logging on.
	SetLogEnabled(state.ReadValue<bool>(1, true));
	return 0;
}
