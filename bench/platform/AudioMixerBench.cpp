// The mixer against OpenAL Soft's loopback device: the same voices (one
// 44.1 kHz mono sample, looping, at mixed pitch, volume and pan) rendered
// into 48 kHz stereo floats, 1024 frames an iteration, both resampling linearly.
#include "BenchIterations.h"
#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioSystem.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#ifdef KIVO_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#endif

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kSourceRate = 44100;
const int kOutputRate = 48000;
const uint32_t kBlockFrames = 1024;

// a second of a sine with some overtones, as a sound effect has
const std::vector<float>& Sample() {
	static std::vector<float> sample = [] {
		std::vector<float> frames(kSourceRate);
		for (int i = 0; i < kSourceRate; ++i) {
			const double t = static_cast<double>(i) / kSourceRate;
			// Both tones make whole cycles in the one second, 440 and 1320, so the looped sample
			// joins its start without a step. The peak stays within 0.7.
			frames[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 1320 * t));
		}
		return frames;
	}();
	return sample;
}

// The voices' settings, the same for both mixers.
struct VoiceSettings {
	float pitch;
	float volume;
	float pan;
};

VoiceSettings SettingsOf(int voice) {
	return VoiceSettings {0.5f + 1.5f * static_cast<float>((voice * 37) % 100) / 100.0f,
		0.1f + 0.8f * static_cast<float>((voice * 53) % 100) / 100.0f, -1.0f + 2.0f * static_cast<float>((voice * 71) % 100) / 100.0f};
}

// a WAV of the sample, as the kit loads sounds from bytes
std::string SampleWav() {
	// A file in memory for libsndfile: the bytes and the current position, which the callbacks
	// reach through the user pointer.
	struct Sink {
		std::string bytes;
		sf_count_t at = 0;
	} sink;
	SF_VIRTUAL_IO io;
	io.get_filelen = [](void* user) { return static_cast<sf_count_t>(static_cast<Sink*>(user)->bytes.size()); };
	io.seek = [](sf_count_t offset, int whence, void* user) {
		Sink* s = static_cast<Sink*>(user);
		s->at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->at : static_cast<sf_count_t>(s->bytes.size())) + offset;
		return s->at;
	};
	// The file is opened for writing only, so there is nothing to read back.
	io.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };
	io.write = [](const void* data, sf_count_t count, void* user) {
		Sink* s = static_cast<Sink*>(user);
		// Grows only when the write passes the end. The library may seek back to fill in header
		// sizes, and such a write must replace bytes in place.
		if (s->bytes.size() < static_cast<size_t>(s->at + count)) s->bytes.resize(static_cast<size_t>(s->at + count));
		memcpy(&s->bytes[static_cast<size_t>(s->at)], data, static_cast<size_t>(count));
		s->at += count;
		return count;
	};
	io.tell = [](void* user) { return static_cast<Sink*>(user)->at; };
	SF_INFO info;
	memset(&info, 0, sizeof(info));
	info.samplerate = kSourceRate;
	info.channels = 1;
	// Float samples keep the values of Sample() as they are, so both mixers start from the same
	// data.
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
	sf_writef_float(file, Sample().data(), static_cast<sf_count_t>(Sample().size()));
	// Closing completes the header, so the bytes may be taken only after it.
	sf_close(file);
	return sink.bytes;
}

void BM_MixerVoices(benchmark::State& state) {
	const int voices = static_cast<int>(state.range(0));
	// Chosen before the system is created; the loop below then asks for each block itself through
	// Mix.
	AudioSystem::SetNullOutput(true);
	AudioSystem* system = nullptr;
	AudioSystem::Create(&system);
	system->Init(voices);
	const std::string wav = SampleWav();
	AudioSound* sound = nullptr;
	system->CreateSound(wav.data(), AUDIO_OPENMEMORY | AUDIO_CREATESAMPLE, wav.size(), &sound);
	for (int i = 0; i < voices; ++i) {
		const VoiceSettings settings = SettingsOf(i);
		AudioChannel channel;
		// Started paused, so that looping, pitch, volume and pan are all set before the voice is
		// released at the end of the loop body.
		system->PlaySound(sound, nullptr, true, &channel);
		channel.SetMode(AUDIO_LOOP_NORMAL);
		channel.SetLoopCount(-1);
		channel.SetPitch(settings.pitch);
		// the sum of hundreds of voices clips either way: keep it in range
		channel.SetVolume(settings.volume / voices);
		channel.SetPan(settings.pan);
		channel.SetPaused(false);
	}
	// Left and right samples interleaved: 1024 frames take 2048 floats.
	std::vector<float> out(kBlockFrames * 2);
	for (auto _ : state) {
		system->Mix(out.data(), kBlockFrames);
		benchmark::DoNotOptimize(out.data());
	}
	// An item is one output frame, whatever the number of voices, so the rate falls as voices are
	// added.
	state.SetItemsProcessed(state.iterations() * kBlockFrames);
	system->Release();
}
BENCHMARK(BM_MixerVoices)->Arg(32)->Arg(256)->Apply(FixedIterations);

#ifdef KIVO_BENCH_OPENAL
void BM_OpenALLoopbackVoices(benchmark::State& state) {
	const int voices = static_cast<int>(state.range(0));
	// Loopback functions are extension entry points and must be looked up before there is a
	// device, hence the null device.
	auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
	auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
	if (!openLoopback || !render) {
		state.SkipWithError("no ALC_SOFT_loopback");
		return;
	}
	ALCdevice* device = openLoopback(nullptr);
	// Name and value pairs ended by a zero. Enough mono sources are requested for all voices, and
	// HRTF is off so that its filtering does not add to the cost.
	const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
		ALC_FREQUENCY, kOutputRate, ALC_MONO_SOURCES, voices, ALC_HRTF_SOFT, ALC_FALSE, 0};
	ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
	if (!context) {
		state.SkipWithError("no loopback context");
		if (device) alcCloseDevice(device);
		return;
	}
	// The AL calls below, the resampler query included, act on the current context.
	alcMakeContextCurrent(context);
	// the linear resampler, by its name
	auto resamplerName = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
	ALint linear = -1;
	const ALint resamplers = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
	// Without the name function the loop does not run and linear stays -1, which skips the
	// benchmark rather than measuring another resampler.
	for (ALint i = 0; resamplerName && i < resamplers; ++i) {
		if (std::string(resamplerName(AL_RESAMPLER_NAME_SOFT, i)).find("Linear") != std::string::npos) linear = i;
	}
	if (linear < 0) {
		state.SkipWithError("no linear resampler");
		return;
	}
	ALuint buffer = 0;
	alGenBuffers(1, &buffer);
	alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, Sample().data(), static_cast<ALsizei>(Sample().size() * sizeof(float)), kSourceRate);
	std::vector<ALuint> sources(static_cast<size_t>(voices));
	alGenSources(voices, sources.data());
	for (int i = 0; i < voices; ++i) {
		const VoiceSettings settings = SettingsOf(i);
		const ALuint source = sources[static_cast<size_t>(i)];
		alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
		alSourcei(source, AL_LOOPING, AL_TRUE);
		alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, linear);
		alSourcef(source, AL_PITCH, settings.pitch);
		alSourcef(source, AL_GAIN, settings.volume / voices);
		// pan as a place left or right of the listener
		alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
		// The point lies on a unit circle around the listener, so distance is 1 at every pan and
		// does not change the gain. Pan 0 is straight ahead; pan 0.42 gives z of about -0.91.
		alSource3f(source, AL_POSITION, settings.pan, 0.0f, -std::sqrt(1.0f - settings.pan * settings.pan));
		alSourcePlay(source);
	}
	std::vector<float> out(kBlockFrames * 2);
	for (auto _ : state) {
		render(device, out.data(), kBlockFrames);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * kBlockFrames);
	// Sources go first, since a buffer still attached to a source cannot be deleted; the context
	// is released before it is destroyed, and the device closes last.
	alDeleteSources(voices, sources.data());
	alDeleteBuffers(1, &buffer);
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(context);
	alcCloseDevice(device);
}
BENCHMARK(BM_OpenALLoopbackVoices)->Arg(32)->Arg(256)->Apply(FixedIterations);
#endif

} // namespace
