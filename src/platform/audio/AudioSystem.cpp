#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioMemory.h"
#include "platform/audio/AudioResult.h"
#include "qx-util/system/QXSystemClock.h"
#include "qx-util/streams/STLString.h"
#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/qx_functions.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex sRegistryMutex;
std::map<uint32_t, AudioSystem*> sRegistry;
uint32_t sNextSerial = 1;
bool sNullOutput = false;

// libasound's error handler, as snd_lib_error_set_handler takes it
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Volumes multiply: keep the product finite, so silence times it stays 0.
const float kMaxGain = 1.0e6f;
// the null output mixes at most this much clock time per update
const double kMaxUpdateSeconds = 10.0;
const uint32_t kScratchFrames = 1024;
// the device's block lengths and counts
const uint32_t kMinBlockFrames = 64;
const uint32_t kMaxBlockFrames = 16384;
const int kMinBlocks = 2;
const int kMaxBlocks = 16;
// frames a sample's position may fall short of its end and still end it
const double kEndTolerance = 1e-6;
// output frames mixed between stream top-ups without a device: at the
// fastest step they read no more than a stream's ring holds
const uint32_t kPullSliceFrames = static_cast<uint32_t>(AudioStream::kRingFrames / AudioSystem::kMaxStep);

} // namespace

AudioSystem::AudioSystem() {
	AudioMemory::Add(sizeof(AudioSystem));
}

AudioSystem::~AudioSystem() {
	AudioMemory::Remove(sizeof(AudioSystem));
}

int AudioSystem::Create(AudioSystem** system) {
	if (!system) return AUDIO_ERR_INVALID_PARAM;
	AudioSystem* made = new AudioSystem();
	std::lock_guard<std::mutex> lock(sRegistryMutex);
	made->mSerial = sNextSerial++;
	sRegistry[made->mSerial] = made;
	*system = made;
	return AUDIO_OK;
}

int AudioSystem::Release() {
	Close();
	{
		std::lock_guard<std::mutex> lock(sRegistryMutex);
		sRegistry.erase(mSerial);
	}
	delete this;
	return AUDIO_OK;
}

void AudioSystem::SetNullOutput(bool null) {
	sNullOutput = null;
}

bool AudioSystem::IsNullOutput() {
	return sNullOutput;
}

AudioSystem* AudioSystem::Lookup(uint32_t serial) {
	std::lock_guard<std::mutex> lock(sRegistryMutex);
	auto found = sRegistry.find(serial);
	return found == sRegistry.end() ? nullptr : found->second;
}

int AudioSystem::GetDSPBufferSize(uint32_t* length, int* count) {
	if (length) *length = mBufferLength;
	if (count) *count = mBufferCount;
	return AUDIO_OK;
}

int AudioSystem::SetDSPBufferSize(uint32_t length, int count) {
	if (mInitialized) return AUDIO_ERR_INITIALIZED;
	// SDL takes a power of two of sample frames per callback
	if (length < kMinBlockFrames || length > kMaxBlockFrames || (length & (length - 1)) || count < kMinBlocks ||
		count > kMaxBlocks) {
		return AUDIO_ERR_INVALID_PARAM;
	}
	mBufferLength = length;
	mBufferCount = count;
	return AUDIO_OK;
}

void AudioSystem::NearestDSPBufferSize(uint32_t* length, int* count) {
	uint32_t nearest = kMinBlockFrames;
	for (uint32_t power = kMinBlockFrames; power <= kMaxBlockFrames; power *= 2) {
		const int64_t distance = std::llabs(static_cast<int64_t>(power) - static_cast<int64_t>(*length));
		if (distance <= std::llabs(static_cast<int64_t>(nearest) - static_cast<int64_t>(*length))) nearest = power;
	}
	*length = nearest;
	*count = std::max(kMinBlocks, std::min(kMaxBlocks, *count));
}

int AudioSystem::SetSoftwareFormat(int sampleRate) {
	if (mInitialized) return AUDIO_ERR_INITIALIZED;
	if (sampleRate < 8000 || sampleRate > 192000) return AUDIO_ERR_INVALID_PARAM;
	mOutputRate = static_cast<uint32_t>(sampleRate);
	return AUDIO_OK;
}

int AudioSystem::Init(int maxChannels) {
	if (mInitialized) return AUDIO_ERR_INITIALIZED;
	if (maxChannels <= 0 || static_cast<uint32_t>(maxChannels) > kMaxChannels) return AUDIO_ERR_INVALID_PARAM;
	mVoices.resize(static_cast<size_t>(maxChannels));
	AudioMemory::Add(mVoices.size() * sizeof(Voice));
	mScratch.resize(kScratchFrames * 2);
	mMaster = new AudioChannelGroup(*this, "master", nullptr);
	mInitialized = true;
	mStreamRingFrames = AudioStream::kRingFrames;
	if (!sNullOutput) OpenDevice();
	// without a device the clock counts from here
	mLastClock = mDevice ? -1.0 : QXSystemClock::GetSeconds();
	if (mDevice) {
		mStreamStop = false;
		mStreamThread = std::thread(&AudioSystem::StreamThreadMain, this);
		SDL_PauseAudioDevice(mDevice, 0);
	}
	return AUDIO_OK;
}

void AudioSystem::QuietDeviceLibraries() {
	static std::once_flag once;
	std::call_once(once, [] {
		// SDL loads libasound itself, when it is there: the handle taken here
		// is the same library, kept loaded so the handler stays set. No
		// link to it, so a machine without it loses nothing.
		void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
		if (!alsa) return;
		using SetHandler = int (*)(AlsaErrorHandler);
		if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
	});
}

bool AudioSystem::OpenDevice() {
	QuietDeviceLibraries();
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		ReportNoDevice();
		return false;
	}
	SDL_AudioSpec want;
	SDL_zero(want);
	want.freq = static_cast<int>(mOutputRate);
	want.format = AUDIO_F32SYS;
	want.channels = 2;
	want.samples = static_cast<Uint16>(mBufferLength);
	want.callback = DeviceCallback;
	want.userdata = this;
	SDL_AudioSpec have;
	// SDL converts to whatever the device takes: the mixer always sees its own format
	mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
	if (mDevice == 0) {
		ReportNoDevice();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		return false;
	}
	uint32_t block = 1;
	while (block < have.samples) block *= 2;
	mStreamRingFrames = std::max<uint32_t>(AudioStream::kRingFrames, static_cast<uint32_t>(block * kMaxStep));
	return true;
}

void AudioSystem::ReportNoDevice() {
	QXLogOut::PrintTo(qx_stderr, "AudioSystem: no sound device (%s); sounds are mixed without one as the clock moves\n",
		STLString::printable(SDL_GetError()).c_str());
}

void AudioSystem::CloseDevice() {
	if (!mDevice) return;
	// returns once the callback has returned; it is never called again
	SDL_CloseAudioDevice(mDevice);
	mDevice = 0;
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	{
		std::lock_guard<std::mutex> lock(mStreamWakeMutex);
		mStreamStop = true;
	}
	mStreamWake.notify_all();
	if (mStreamThread.joinable()) mStreamThread.join();
}

int AudioSystem::Close() {
	CloseDevice();
	{
		std::lock_guard<std::mutex> registry(sRegistryMutex);
		// handles of this system are refused from now on
		sRegistry.erase(mSerial);
	}
	{
		std::lock_guard<std::mutex> lock(mSoundsMutex);
		for (AudioSound* sound : mSounds) delete sound;
		mSounds.clear();
	}
	for (AudioChannelGroup* group : mGroups) delete group;
	mGroups.clear();
	delete mMaster;
	mMaster = nullptr;
	if (!mVoices.empty()) AudioMemory::Remove(mVoices.size() * sizeof(Voice));
	mVoices.clear();
	mInitialized = false;
	return AUDIO_OK;
}

int AudioSystem::Update() {
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	if (mDevice) {
		mStreamWake.notify_all();
		return AUDIO_OK;
	}
	const double now = QXSystemClock::GetSeconds();
	if (mLastClock < 0.0 || mSuspended) {
		mLastClock = now;
		return AUDIO_OK;
	}
	double elapsed = now - mLastClock;
	mLastClock = now;
	if (!(elapsed > 0.0)) return AUDIO_OK;
	if (elapsed > kMaxUpdateSeconds) elapsed = kMaxUpdateSeconds;
	mPendingFrames += elapsed * mOutputRate;
	// steps of the clock sum with rounding errors: a frame short by a
	// millionth is taken as whole, or a sound of exactly the stepped time would outlast it
	mPendingFrames += 1e-6;
	while (mPendingFrames >= 1.0) {
		const uint32_t frames = static_cast<uint32_t>(std::min<double>(mPendingFrames, kScratchFrames));
		Mix(mScratch.data(), frames);
		mPendingFrames -= frames;
	}
	mPendingFrames -= 1e-6;
	return AUDIO_OK;
}

int AudioSystem::MixerSuspend() {
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	mSuspended = true;
	if (mDevice) SDL_PauseAudioDevice(mDevice, 1);
	return AUDIO_OK;
}

int AudioSystem::MixerResume() {
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	mSuspended = false;
	// the time spent suspended is not mixed
	mLastClock = -1.0;
	if (mDevice) SDL_PauseAudioDevice(mDevice, 0);
	return AUDIO_OK;
}

int AudioSystem::GetMasterChannelGroup(AudioChannelGroup** group) {
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	*group = mMaster;
	return AUDIO_OK;
}

int AudioSystem::CreateChannelGroup(const char* name, AudioChannelGroup** group) {
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	AudioChannelGroup* made = new AudioChannelGroup(*this, name ? name : "", mMaster);
	std::lock_guard<std::mutex> lock(mMixMutex);
	mGroups.push_back(made);
	*group = made;
	return AUDIO_OK;
}

int AudioSystem::SetFileSystem(const AudioFileCallbacks& callbacks) {
	mFiles = callbacks;
	return AUDIO_OK;
}

int AudioSystem::CreateSound(const char* data, uint32_t mode, size_t length, AudioSound** sound) {
	if (!sound) return AUDIO_ERR_INVALID_PARAM;
	*sound = nullptr;
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	if (!data) return AUDIO_ERR_INVALID_PARAM;
	std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
	const int opened = (mode & AUDIO_OPENMEMORY) ? decoder->OpenMemory(data, length) : decoder->OpenFile(mFiles, data);
	if (opened != AUDIO_OK) return opened;
	AudioSound* made = nullptr;
	const int result = AudioSound::Make(std::move(decoder), (mode & AUDIO_CREATESTREAM) != 0, mStreamRingFrames, &made);
	if (result != AUDIO_OK) return result;
	std::lock_guard<std::mutex> lock(mSoundsMutex);
	mSounds.push_back(made);
	*sound = made;
	return AUDIO_OK;
}

int AudioSystem::ReleaseSound(AudioSound* sound) {
	std::lock_guard<std::mutex> sounds(mSoundsMutex);
	auto found = std::find(mSounds.begin(), mSounds.end(), sound);
	if (found == mSounds.end()) return AUDIO_ERR_INVALID_HANDLE;
	{
		std::lock_guard<std::mutex> mix(mMixMutex);
		for (Voice& voice : mVoices) {
			if (voice.mActive && voice.mSound == sound) EndVoice(voice);
		}
	}
	mSounds.erase(found);
	delete sound;
	return AUDIO_OK;
}

int AudioSystem::PlaySound(AudioSound* sound, AudioChannelGroup* group, bool paused, AudioChannel* channel) {
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	if (!sound || !channel) return AUDIO_ERR_INVALID_PARAM;
	if (group && &group->mSystem != this) return AUDIO_ERR_INVALID_PARAM;
	{
		std::lock_guard<std::mutex> lock(mSoundsMutex);
		if (std::find(mSounds.begin(), mSounds.end(), sound) == mSounds.end()) return AUDIO_ERR_INVALID_HANDLE;
	}
	if (sound->IsStream()) {
		// a stream has one read position: its earlier play ends, and it starts again
		{
			std::lock_guard<std::mutex> lock(mMixMutex);
			for (Voice& voice : mVoices) {
				if (voice.mActive && voice.mSound == sound) EndVoice(voice);
			}
		}
		sound->GetStream()->Restart();
		if (!mDevice) sound->GetStream()->Fill();
		else mStreamWake.notify_all();
	}
	std::lock_guard<std::mutex> lock(mMixMutex);
	Voice* chosen = nullptr;
	for (Voice& voice : mVoices) {
		if (!voice.mActive) {
			chosen = &voice;
			break;
		}
		if (!chosen || voice.mStartOrder < chosen->mStartOrder) chosen = &voice;
	}
	if (chosen->mActive) EndVoice(*chosen);
	Voice& voice = *chosen;
	const uint64_t generation = voice.mGeneration + 1;
	voice = Voice();
	voice.mGeneration = generation;
	voice.mSound = sound;
	voice.mGroup = group ? group : mMaster;
	voice.mStartOrder = ++mPlayCount;
	voice.mPaused = paused;
	voice.mActive = true;
	channel->mSystem = mSerial;
	channel->mVoice = static_cast<uint32_t>(chosen - mVoices.data());
	channel->mGeneration = generation;
	return AUDIO_OK;
}

int AudioSystem::GetMemoryStats(size_t* current, size_t* peak, bool) {
	if (current) *current = AudioMemory::Current();
	if (peak) *peak = AudioMemory::Peak();
	return AUDIO_OK;
}

AudioSystem::Voice* AudioSystem::FindVoice(const AudioChannel& channel) {
	if (channel.mVoice >= mVoices.size()) return nullptr;
	Voice& voice = mVoices[channel.mVoice];
	if (!voice.mActive || voice.mGeneration != channel.mGeneration) return nullptr;
	return &voice;
}

// The handle of the play goes stale with it.
void AudioSystem::EndVoice(Voice& voice) {
	voice.mActive = false;
	voice.mSound = nullptr;
	++voice.mGeneration;
}

float AudioSystem::GroupGain(const AudioChannelGroup* group) const {
	float gain = 1.0f;
	for (; group; group = group->mParent) {
		if (group->mMute) return 0.0f;
		gain *= group->mVolume;
		gain = std::max(-kMaxGain, std::min(kMaxGain, gain));
	}
	return gain;
}

int AudioSystem::Mix(float* out, uint32_t frames) {
	if (!mInitialized) return AUDIO_ERR_UNINITIALIZED;
	if (mDevice) return AUDIO_ERR_INVALID_PARAM;
	// without a device this thread is the streams' producer too
	FillStreams();
	for (uint32_t done = 0; done < frames;) {
		// a stream ring holds only so much: top it up between slices
		const uint32_t slice = std::min<uint32_t>(frames - done, kPullSliceFrames);
		MixBlock(out + done * 2, slice);
		done += slice;
		FillStreams();
	}
	return AUDIO_OK;
}

void AudioSystem::FillStreams() {
	std::lock_guard<std::mutex> lock(mSoundsMutex);
	for (AudioSound* sound : mSounds) {
		if (sound->IsStream()) sound->GetStream()->Fill();
	}
}

void AudioSystem::DeviceCallback(void* self, unsigned char* stream, int length) {
	AudioSystem* system = static_cast<AudioSystem*>(self);
	system->MixBlock(reinterpret_cast<float*>(stream), static_cast<uint32_t>(length) / (2 * sizeof(float)));
	system->mStreamWake.notify_all();
}

void AudioSystem::StreamThreadMain() {
	std::unique_lock<std::mutex> wake(mStreamWakeMutex);
	while (!mStreamStop) {
		wake.unlock();
		FillStreams();
		wake.lock();
		mStreamWake.wait_for(wake, std::chrono::milliseconds(10));
	}
}

void AudioSystem::MixBlock(float* out, uint32_t frames) {
	memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
	std::lock_guard<std::mutex> lock(mMixMutex);
	for (Voice& voice : mVoices) {
		if (!voice.mActive || voice.mPaused) continue;
		float gain = voice.mVolume * GroupGain(voice.mGroup);
		gain = std::max(-kMaxGain, std::min(kMaxGain, gain));
		const float pan = std::max(-1.0f, std::min(1.0f, voice.mPan));
		const float left = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
		const float right = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
		// a pitch of 0 or below holds the voice where it is
		if (!(voice.mPitch > 0.0f)) continue;
		const double step = std::min(kMaxStep, static_cast<double>(voice.mSound->GetRate()) * voice.mPitch / mOutputRate);
		if (voice.mSound->IsStream()) {
			MixStream(voice, out, frames, left, right, step);
		} else {
			MixSample(voice, out, frames, left, right, step);
		}
	}
	for (uint32_t i = 0; i < frames * 2; ++i) out[i] = std::max(-1.0f, std::min(1.0f, out[i]));
}

namespace {

// How many frames from `position` on read two neighbouring frames that are
// both inside the data: a hair fewer than exact, so sums of steps never
// round past the last pair (MixInside clamps the index all the same).
uint32_t SafeRun(double position, double step, size_t count, uint32_t most) {
	if (count < 2) return 0;
	const double room = (static_cast<double>(count - 1) - position) / step;
	if (!(room >= 1.0)) return 0;
	return room - 1.0 >= most ? most : static_cast<uint32_t>(room - 1.0) + 1;
}

// Positions in 32.32 fixed point while a run lasts: integer steps are
// cheaper than doubles, and a run of at most one block drifts by under a
// millionth of a frame.
double MixInside(const float* data, uint32_t channels, uint32_t second, size_t count, double position, double step,
	float* out, uint32_t frames, float left, float right) {
	const double kOne = 4294967296.0;
	const uint64_t lastPair = count - 2;
	const uint64_t whole = static_cast<uint64_t>(position);
	uint64_t fixed = (whole << 32) + static_cast<uint64_t>((position - static_cast<double>(whole)) * kOne);
	// rounded up, so a sound does not outlast its length by the steps' rounding
	const uint64_t fixedStep = static_cast<uint64_t>(std::ceil(step * kOne));
	const float kFraction = 1.0f / 4294967296.0f;
	if (channels == 1) {
		for (uint32_t i = 0; i < frames; ++i) {
			uint64_t index = fixed >> 32;
			const float fraction = static_cast<float>(static_cast<uint32_t>(fixed)) * kFraction;
			if (index > lastPair) index = lastPair;
			const float a = data[index];
			const float value = a + (data[index + 1] - a) * fraction;
			out[i * 2] += value * left;
			out[i * 2 + 1] += value * right;
			fixed += fixedStep;
		}
	} else {
		for (uint32_t i = 0; i < frames; ++i) {
			uint64_t index = fixed >> 32;
			const float fraction = static_cast<float>(static_cast<uint32_t>(fixed)) * kFraction;
			if (index > lastPair) index = lastPair;
			const float* a = data + index * channels;
			const float* b = a + channels;
			out[i * 2] += (a[0] + (b[0] - a[0]) * fraction) * left;
			out[i * 2 + 1] += (a[second] + (b[second] - a[second]) * fraction) * right;
			fixed += fixedStep;
		}
	}
	return static_cast<double>(fixed >> 32) + static_cast<double>(static_cast<uint32_t>(fixed)) / kOne;
}

} // namespace

void AudioSystem::MixSample(Voice& voice, float* out, uint32_t frames, float left, float right, double step) {
	const AudioSound& sound = *voice.mSound;
	const size_t count = sound.GetFrames();
	const uint32_t channels = sound.GetChannels();
	const float* data = sound.GetData();
	// the second channel, or the first again for a mono sound
	const uint32_t second = channels > 1 ? 1 : 0;
	const bool loops = voice.mMode == AUDIO_LOOP_NORMAL;
	for (uint32_t i = 0; i < frames; ++i) {
		if (voice.mPosition >= static_cast<double>(count)) {
			EndVoice(voice);
			return;
		}
		// the frames whose next frame lies inside the data go the short way
		const uint32_t run = SafeRun(voice.mPosition, step, count, frames - i);
		if (run > 0) {
			voice.mPosition = MixInside(data, channels, second, count, voice.mPosition, step, out + i * 2, run, left, right);
			i += run - 1;
			continue;
		}
		const size_t index = static_cast<size_t>(voice.mPosition);
		const float fraction = static_cast<float>(voice.mPosition - static_cast<double>(index));
		const float* a = data + index * channels;
		size_t nextIndex = index + 1;
		if (nextIndex >= count) nextIndex = loops && voice.mLoopsLeft != 0 ? 0 : count;
		float l = a[0];
		float r = a[second];
		if (fraction != 0.0f) {
			const float bl = nextIndex < count ? data[nextIndex * channels] : 0.0f;
			const float br = nextIndex < count ? data[nextIndex * channels + second] : 0.0f;
			l += (bl - l) * fraction;
			r += (br - r) * fraction;
		}
		out[i * 2] += l * left;
		out[i * 2 + 1] += r * right;
		voice.mPosition += step;
		if (voice.mPosition >= static_cast<double>(count) && loops && voice.mLoopsLeft != 0) {
			const double wraps = std::floor(voice.mPosition / static_cast<double>(count));
			if (voice.mLoopsLeft > 0) {
				if (wraps > static_cast<double>(voice.mLoopsLeft)) {
					EndVoice(voice);
					return;
				}
				voice.mLoopsLeft -= static_cast<int64_t>(wraps);
			}
			voice.mPosition -= wraps * static_cast<double>(count);
		}
		// over the moment its last frame is out; steps such as 1/6 of a frame
		// sum to a hair under the length
		if (voice.mPosition >= static_cast<double>(count) - kEndTolerance) {
			EndVoice(voice);
			return;
		}
	}
}

void AudioSystem::MixStream(Voice& voice, float* out, uint32_t frames, float left, float right, double step) {
	AudioStream& stream = *voice.mSound->GetStream();
	const uint32_t second = stream.GetChannels() > 1 ? 1 : 0;
	const bool loops = voice.mMode == AUDIO_LOOP_NORMAL;
	for (uint32_t i = 0; i < frames;) {
		const uint64_t read = stream.ReadIndex();
		const uint64_t available = stream.Available();
		const uint64_t end = stream.NextEnd();
		if (read >= end) {
			// at the end of a pass: another one, or the voice ends
			if (!loops || voice.mLoopsLeft == 0 || (end == read && stream.IsExhausted() && available == 0)) {
				EndVoice(voice);
				return;
			}
			if (voice.mLoopsLeft > 0) --voice.mLoopsLeft;
			stream.PopEnd();
			continue;
		}
		// frames not decoded yet: this block plays silence for the voice
		if (available == 0) return;
		const float* a = stream.Frame(read);
		float l = a[0];
		float r = a[second];
		const float fraction = static_cast<float>(voice.mPosition);
		if (fraction != 0.0f && available > 1 && read + 1 < end) {
			const float* b = stream.Frame(read + 1);
			l += (b[0] - l) * fraction;
			r += (b[second] - r) * fraction;
		}
		out[i * 2] += l * left;
		out[i * 2 + 1] += r * right;
		voice.mPosition += step;
		uint64_t whole = static_cast<uint64_t>(voice.mPosition);
		voice.mPosition -= static_cast<double>(whole);
		// never past the end of a pass or what is decoded: the end is where loops are decided
		const uint64_t limit = std::min(available, end - read);
		if (whole > limit) whole = limit;
		stream.Consume(whole);
		++i;
	}
}
