/*
 * Loads a sound from a path or from bytes in memory and holds the kit's handle for channels to
 * play. The Lua loaders share LoadArgument, which chooses LoadFile or LoadData by the argument's
 * type, and then record the kind of sound that later decides its channel group. Loading needs a
 * sound system already created by the singleton's Init. An object that holds a sound ignores
 * further loads until Release.
 */
#include "kivo-audio/KIVOFmodStudioSound.h"

#include "kivo-audio/KIVOFmodStudio.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-util/KIVODataBuffer.h"
#include "platform/audio/AudioSystem.h"

KIVOFmodStudioSound::KIVOFmodStudioSound() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOFmodStudioSound::~KIVOFmodStudioSound() {
	Release();
}

KIVOLuaClass* KIVOFmodStudioSound::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOFmodStudioSound>::Get();
}

void KIVOFmodStudioSound::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOFmodStudioSound>::Get()->FinishRegistration();
}

void KIVOFmodStudioSound::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"load", _load},
		{"loadBGM", _loadBGM},
		{"loadSFX", _loadSFX},
		{"release", _release},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOFmodStudioSound::LoadFile(const char* path, bool streaming, bool) {
	KIVOFmodStudio* studio = KIVOFmodStudio::Find();
	AudioSystem* system = studio ? studio->GetSoundSys() : nullptr;
	if (mSound || !system) return;
	AudioSound* sound = nullptr;
	// In FMOD's terms a stream is read and decoded while it plays, whereas a sample is loaded
	// whole beforehand.
	const int result = system->CreateSound(path, streaming ? AUDIO_CREATESTREAM : AUDIO_CREATESAMPLE, 0, &sound);
	if (KIVOFmodStudio::CheckOpenResult(result, path)) {
		mSound = sound;
	}
}

void KIVOFmodStudioSound::LoadData(KIVODataBuffer& buffer, bool streaming) {
	KIVOFmodStudio* studio = KIVOFmodStudio::Find();
	AudioSystem* system = studio ? studio->GetSoundSys() : nullptr;
	if (mSound || !system) return;
	void* bytes = nullptr;
	size_t size = 0;
	buffer.LockBytes(&bytes, &size);
	// With AUDIO_OPENMEMORY the first argument of CreateSound is the data itself and not a path,
	// so the size has to go with it.
	const uint32_t mode = AUDIO_OPENMEMORY | (streaming ? static_cast<uint32_t>(AUDIO_CREATESTREAM) : 0u);
	AudioSound* sound = nullptr;
	const int result = system->CreateSound(static_cast<const char*>(bytes), mode, size, &sound);
	buffer.UnlockBytes();
	// There is no path to name here, so the plain check is enough.
	if (KIVOFmodStudio::CheckResult(result)) mSound = sound;
}

// After the context's sound system went, its sounds went with it: only the
// handle is forgotten then.
void KIVOFmodStudioSound::Release() {
	if (!mSound) return;
	KIVOFmodStudio* studio = KIVOFmodStudio::Find();
	if (studio && studio->GetSoundSys()) KIVOFmodStudio::CheckResult(studio->GetSoundSys()->ReleaseSound(mSound));
	// Cleared even when the kit reports an error, which lets the object load again.
	mSound = nullptr;
}

void KIVOFmodStudioSound::LoadArgument(KIVOLuaState& state, KIVOFmodStudioSound& self, bool streaming, bool async) {
	// A string is taken as a path. Any other value has to be a KIVODataBuffer; otherwise nothing
	// is loaded.
	if (state.HasTypeAt(2, LUA_TSTRING)) {
		self.LoadFile(state.ReadValue<const char*>(2, ""), streaming, async);
	} else if (KIVODataBuffer* buffer = state.GetLuaObject<KIVODataBuffer>(2, true)) {
		self.LoadData(*buffer, streaming);
	}
}

int KIVOFmodStudioSound::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioSound* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioSound>(state, "U");
	if (!self) return 0;
	LoadArgument(state, *self, state.ReadValue<bool>(3, false), state.ReadValue<bool>(4, false));
	self->mType = TYPE_PLAIN;
	return 0;
}

int KIVOFmodStudioSound::_loadBGM(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioSound* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioSound>(state, "U");
	if (!self) return 0;
	// Music is streamed whatever else the script passes.
	LoadArgument(state, *self, true, false);
	self->mType = TYPE_BGM;
	return 0;
}

int KIVOFmodStudioSound::_loadSFX(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioSound* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioSound>(state, "U");
	if (!self) return 0;
	// Effects are loaded as samples when they come from a file.
	LoadArgument(state, *self, false, false);
	self->mType = TYPE_SFX;
	return 0;
}

int KIVOFmodStudioSound::_release(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioSound* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioSound>(state, "U");
	if (!self) return 0;
	// Lets a script free the sound without waiting for the object to be collected; a second call
	// finds no handle and returns.
	self->Release();
	return 0;
}
