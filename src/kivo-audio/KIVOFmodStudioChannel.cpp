/*
 * Plays sounds through the context's sound system and lets scripts steer the running play. Play
 * chooses a group by the sound's type, starts the voice paused and then sends it the stored pan,
 * pitch, volume and pause state. The setters store their value first and forward it second, so
 * they work with or without a play. HandleAttrOp takes attribute changes through those same
 * setters, and moveVolume and seekVolume aim an ease driver at the volume attribute.
 */
#include "kivo-audio/KIVOFmodStudioChannel.h"

#include "kivo-audio/KIVOFmodStudio.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/anim/KIVOEaseDriver.h"
#include "qx-util/maths/QXEase.h"
#include "platform/audio/AudioSystem.h"

namespace {

// A play that ended, or whose voice a later play took, leaves its handle
// stale: the call does nothing, which is no error to log.
bool CheckPlayResult(int result) {
	// The stale handle is tested first, so it gives false without reaching the log, while other
	// errors are reported as usual.
	return result != AUDIO_ERR_INVALID_HANDLE && KIVOFmodStudio::CheckResult(result);
}

} // namespace

KIVOFmodStudioChannel::KIVOFmodStudioChannel() {
	BeginRTTI<KIVOFmodStudioChannel>(this);
	ExtendRTTI<KIVONode>(this);
	EndRTTI();
}

KIVOFmodStudioChannel::~KIVOFmodStudioChannel() {
	// The voice is stopped before the reference to its sound is dropped, so this channel's play
	// does not outlast its hold on the sound.
	Stop();
	mSound.Set(*this, nullptr);
}

KIVOLuaClass* KIVOFmodStudioChannel::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOFmodStudioChannel>::Get();
}

void KIVOFmodStudioChannel::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOFmodStudioChannel>::Get()->FinishRegistration();
}

void KIVOFmodStudioChannel::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
	// Scripts get packed ids, not the bare indexes. HandleAttrOp checks an id in this form and
	// then masks it back to the index.
	state.SetField(-1, "ATTR_VOLUME", KIVOFmodStudioChannelAttr::Pack(ATTR_VOLUME));
	state.SetField(-1, "ATTR_PITCH", KIVOFmodStudioChannelAttr::Pack(ATTR_PITCH));
	state.SetField(-1, "ATTR_PAN", KIVOFmodStudioChannelAttr::Pack(ATTR_PAN));
}

void KIVOFmodStudioChannel::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getPan", _getPan},
		{"getPitch", _getPitch},
		{"getVolume", _getVolume},
		{"isPlaying", _isPlaying},
		{"moveVolume", _moveVolume},
		{"play", _play},
		{"seekVolume", _seekVolume},
		{"setLooping", _setLooping},
		{"setPan", _setPan},
		{"setPaused", _setPaused},
		{"setPitch", _setPitch},
		{"setReusable", _setReusable},
		{"setVolume", _setVolume},
		{"stop", _stop},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOFmodStudioChannel::Play(KIVOFmodStudioSound* sound, int loopCount) {
	// a reusable channel leaves its earlier play sounding, out of its control
	if (!mReusable) Stop();
	// The new sound is kept even when the checks below find nothing to play. Passing null
	// therefore lets go of the former sound, and on a channel that is not reusable it has also
	// stopped the former play.
	mSound.Set(*this, sound);
	KIVOFmodStudio* studio = KIVOFmodStudio::Find();
	AudioSystem* system = studio ? studio->GetSoundSys() : nullptr;
	if (!sound || !sound->GetSound() || !system) return;
	// Plain sounds stay in the master group. Effects and music go to their own groups, where the
	// volume and mute functions for each kind reach them.
	AudioChannelGroup* group = studio->GetMainChannelGroup();
	if (sound->GetType() == KIVOFmodStudioSound::TYPE_SFX) group = studio->GetSFXChannelGroup();
	if (sound->GetType() == KIVOFmodStudioSound::TYPE_BGM) group = studio->GetBGMChannelGroup();
	// created paused, so every stored value is in place before its first sample
	AudioChannel channel;
	// On failure mChannel keeps what it had: an empty handle after the Stop above, or on a
	// reusable channel the handle of the earlier play.
	if (!KIVOFmodStudio::CheckResult(system->PlaySound(sound->GetSound(), group, true, &channel))) return;
	mChannel = channel;
	KIVOFmodStudio::CheckResult(mChannel.SetMode(AUDIO_LOOP_NORMAL));
	// mLooping overrides the count: with looping on, a loopCount of 2 still sends -1, which in
	// FMOD's convention repeats without end. A count of 0 there means the sound is heard once.
	KIVOFmodStudio::CheckResult(mChannel.SetLoopCount(mLooping ? -1 : loopCount));
	SetPan(mPan);
	SetPitch(mPitch);
	SetVolume(mVolume);
	// This comes last because it sets the voice going when mPaused is false. A channel paused
	// before Play keeps the new voice held until SetPaused(false).
	SetPaused(mPaused);
}

// Once the context's sound system is gone its plays went with it: a channel
// collected at teardown has nothing to stop.
void KIVOFmodStudioChannel::Stop() {
	if (!mChannel) return;
	// The handle is copied and cleared before the kit is called, so the channel counts as idle
	// whatever the stop returns.
	const AudioChannel channel = mChannel;
	mChannel = AudioChannel();
	if (KIVOFmodStudio::Find()) CheckPlayResult(channel.Stop());
}

bool KIVOFmodStudioChannel::IsPlaying() {
	if (!mChannel) return false;
	bool playing = false;
	// A stale handle answers false. It is left in mChannel, where later setters meet it and are
	// quietly ignored by CheckPlayResult.
	return CheckPlayResult(mChannel.IsPlaying(&playing)) && playing;
}

void KIVOFmodStudioChannel::SetVolume(float volume) {
	// Stored even when nothing plays, so the next Play can send it. The value is passed on as
	// given, with no clamping here.
	mVolume = volume;
	if (mChannel) CheckPlayResult(mChannel.SetVolume(volume));
}

void KIVOFmodStudioChannel::SetPitch(float pitch) {
	mPitch = pitch;
	if (mChannel) CheckPlayResult(mChannel.SetPitch(pitch));
}

void KIVOFmodStudioChannel::SetPan(float pan) {
	mPan = pan;
	if (mChannel) CheckPlayResult(mChannel.SetPan(pan));
}

void KIVOFmodStudioChannel::SetPaused(bool paused) {
	mPaused = paused;
	if (mChannel) CheckPlayResult(mChannel.SetPaused(paused));
}

// Every operation, reads included, sends the value to the play again.
bool KIVOFmodStudioChannel::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	if (!KIVOFmodStudioChannelAttr::Check(attrID)) return false;
	// The mask strips the packed part of the id and leaves the index, 0 for volume up to 2 for
	// pan.
	switch (attrID & ATTR_INDEX_MASK) {
		case ATTR_VOLUME:
			// Apply works on the stored value, and its result goes back through the setter so that
			// the field and the voice stay in step.
			SetVolume(attrOp.Apply<float>(mVolume, op, ATTR_READ_WRITE));
			return true;
		case ATTR_PITCH:
			SetPitch(attrOp.Apply<float>(mPitch, op, ATTR_READ_WRITE));
			return true;
		case ATTR_PAN:
			SetPan(attrOp.Apply<float>(mPan, op, ATTR_READ_WRITE));
			return true;
		default:
			return false;
	}
}

int KIVOFmodStudioChannel::_play(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UU");
	if (!self) return 0;
	// The loop count is optional and falls back to 0.
	self->Play(state.GetLuaObject<KIVOFmodStudioSound>(2, true), state.ReadValue<int>(3, 0));
	return 0;
}

int KIVOFmodStudioChannel::_stop(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "U");
	if (!self) return 0;
	self->Stop();
	return 0;
}

int KIVOFmodStudioChannel::_isPlaying(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "U");
	if (!self) return 0;
	state.Push(self->IsPlaying());
	return 1;
}

int KIVOFmodStudioChannel::_getVolume(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "U");
	if (!self) return 0;
	// Answers from the stored field, not from the voice, so a script can read it with nothing
	// playing. Pitch and pan are read the same way.
	state.Push(self->mVolume);
	return 1;
}

int KIVOFmodStudioChannel::_getPitch(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "U");
	if (!self) return 0;
	state.Push(self->mPitch);
	return 1;
}

int KIVOFmodStudioChannel::_getPan(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "U");
	if (!self) return 0;
	state.Push(self->mPan);
	return 1;
}

int KIVOFmodStudioChannel::_setVolume(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UN");
	if (!self) return 0;
	self->SetVolume(state.ReadValue<float>(2, 0.0f));
	return 0;
}

int KIVOFmodStudioChannel::_setPitch(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UN");
	if (!self) return 0;
	// The fallback is 1.0, the same pitch a new channel starts with.
	self->SetPitch(state.ReadValue<float>(2, 1.0f));
	return 0;
}

int KIVOFmodStudioChannel::_setPan(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UN");
	if (!self) return 0;
	self->SetPan(state.ReadValue<float>(2, 0.0f));
	return 0;
}

int KIVOFmodStudioChannel::_setPaused(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UB");
	if (!self) return 0;
	self->SetPaused(state.ReadValue<bool>(2, false));
	return 0;
}

int KIVOFmodStudioChannel::_setLooping(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "U");
	if (!self) return 0;
	self->SetLooping(state.ReadValue<bool>(2, false));
	return 0;
}

int KIVOFmodStudioChannel::_setReusable(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UB");
	if (!self) return 0;
	self->SetReusable(state.ReadValue<bool>(2, true));
	return 0;
}

// The driver of a fade by delta, with the length and mode that follow it.
int KIVOFmodStudioChannel::PushVolumeDriver(KIVOLuaState& state, float delta) {
	// The driver works on the packed volume attribute, so the fade changes the stored volume and
	// carries over to a play started later. A missing mode falls back to QXEase::SMOOTH.
	return KIVOEaseDriver::PushMove(state, *this, KIVOFmodStudioChannelAttr::Pack(ATTR_VOLUME), delta,
		state.ReadValue<float>(3, 0.0f), state.ReadValue<uint32_t>(4, QXEase::SMOOTH));
}

int KIVOFmodStudioChannel::_moveVolume(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UNN");
	if (!self) return 0;
	// The argument is a change, not a target: 0.5 on a volume of 0.25 aims at 0.75.
	return self->PushVolumeDriver(state, state.ReadValue<float>(2, 0.0f));
}

int KIVOFmodStudioChannel::_seekVolume(lua_State* L) {
	KIVOLuaState state(L);
	KIVOFmodStudioChannel* self = KIVOLogMgr::LuaSetup<KIVOFmodStudioChannel>(state, "UNN");
	if (!self) return 0;
	// The argument is a target, turned into a change by taking off the stored volume: from 0.75,
	// seeking 0.25 gives a delta of -0.5. The difference is taken once, at the time of the call.
	return self->PushVolumeDriver(state, state.ReadValue<float>(2, 0.0f) - self->mVolume);
}
