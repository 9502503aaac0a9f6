/*
 * Encodes float frames to sound files in memory with libsndfile, measures sample buffers, and
 * serves named byte strings through file callbacks. Encoding and frame counting both run
 * libsndfile over a Sink, so no file touches the disk. A test puts bytes into MemoryFiles::Files()
 * and hands out Callbacks(); every open handle then reads straight from the map's string. All
 * handles add to one byte counter, which runs on until ResetBytesRead().
 */
#include "SoundFixtures.h"

#include "platform/audio/AudioResult.h"

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

const SoundEncoding kWavFloat48kMono = {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1};
const SoundEncoding kWavPcm16 = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1};
const SoundEncoding kOggVorbis = {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1};
const SoundEncoding kFlac16 = {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1};
const SoundEncoding kMp3 = {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 1};

namespace {

struct Sink {
	std::string bytes;
	sf_count_t position = 0;
};

sf_count_t SinkLength(void* user) {
	return static_cast<sf_count_t>(static_cast<Sink*>(user)->bytes.size());
}

sf_count_t SinkSeek(sf_count_t offset, int whence, void* user) {
	Sink* sink = static_cast<Sink*>(user);
	// A whence other than SEEK_CUR or SEEK_END counts from the start. With 100 bytes held,
	// SEEK_END and -4 give 96. A position past the end is kept: reads there return 0, and a write
	// fills the gap with zeros.
	sf_count_t base = whence == SEEK_CUR ? sink->position : whence == SEEK_END ? SinkLength(user) : 0;
	sink->position = base + offset;
	return sink->position;
}

sf_count_t SinkRead(void* buffer, sf_count_t count, void* user) {
	Sink* sink = static_cast<Sink*>(user);
	const sf_count_t left = std::max<sf_count_t>(0, SinkLength(user) - sink->position);
	const sf_count_t got = std::min(count, left);
	if (got > 0) memcpy(buffer, sink->bytes.data() + sink->position, static_cast<size_t>(got));
	sink->position += got;
	return got;
}

sf_count_t SinkWrite(const void* buffer, sf_count_t count, void* user) {
	Sink* sink = static_cast<Sink*>(user);
	const size_t end = static_cast<size_t>(sink->position + count);
	// Only ever grows, since a writer may seek back to patch its header: 4 bytes written at
	// position 4 of 44 leave the size at 44 and the tail intact.
	if (sink->bytes.size() < end) sink->bytes.resize(end);
	memcpy(&sink->bytes[static_cast<size_t>(sink->position)], buffer, static_cast<size_t>(count));
	sink->position += count;
	return count;
}

sf_count_t SinkTell(void* user) {
	return static_cast<Sink*>(user)->position;
}

// Borrows the string from the map. Adding other entries leaves it in place, but its own entry must
// not be erased while the handle is open.
struct OpenFile {
	const std::string* bytes;
	uint32_t position;
};

std::atomic<uint64_t> sBytesRead { 0 };

int FileOpen(const char* name, uint32_t* size, void** handle) {
	auto found = MemoryFiles::Files().find(name);
	if (found == MemoryFiles::Files().end()) {
		*size = 0;
		return AUDIO_ERR_FILE_NOTFOUND;
	}
	*size = static_cast<uint32_t>(found->second.size());
	*handle = new OpenFile {&found->second, 0};
	return AUDIO_OK;
}

int FileClose(void* handle) {
	delete static_cast<OpenFile*>(handle);
	return AUDIO_OK;
}

int FileRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
	OpenFile* file = static_cast<OpenFile*>(handle);
	// The min keeps the unsigned subtraction from wrapping if the string shrank after opening:
	// position 80 in 50 bytes leaves 0.
	const size_t left = file->bytes->size() - std::min<size_t>(file->position, file->bytes->size());
	const uint32_t got = static_cast<uint32_t>(std::min<size_t>(size, left));
	memcpy(buffer, file->bytes->data() + file->position, got);
	file->position += got;
	*bytesRead = got;
	sBytesRead += got;
	// A short read still succeeds. Reading 100 bytes in blocks of 64 gives 64, then 36, and only
	// the third call reports the end.
	return got ? AUDIO_OK : AUDIO_ERR_FILE_EOF;
}

int FileSeek(void* handle, uint32_t position) {
	OpenFile* file = static_cast<OpenFile*>(handle);
	// The end itself is a valid position; the next read there reports the end of the file.
	if (position > file->bytes->size()) return AUDIO_ERR_FILE_COULDNOTSEEK;
	file->position = position;
	return AUDIO_OK;
}

} // namespace

namespace {

// `tag` runs on the file once the frames are written.
std::string Encode(const SoundEncoding& encoding, const std::vector<float>& frames, int rate, int channels,
	const std::function<void(SNDFILE*)>& tag) {
	SF_INFO info;
	memset(&info, 0, sizeof(info));
	info.samplerate = rate ? rate : encoding.rate;
	info.channels = channels ? channels : encoding.channels;
	info.format = encoding.format;
	SF_VIRTUAL_IO io = {SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
	Sink sink;
	SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
	// With no handle to ask, a null one fetches the error of the failed open.
	if (!file) throw std::runtime_error(std::string("cannot write the fixture: ") + sf_strerror(nullptr));
	if ((encoding.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III) {
		// a constant bit rate, so every file of a length encodes alike
		int mode = SF_BITRATE_MODE_CONSTANT;
		sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
	}
	// libsndfile counts frames, not samples: 96000 floats in stereo are 48000 frames.
	sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size() / info.channels));
	if (tag) tag(file);
	// Closing flushes the encoder and completes the header, so the bytes are whole only after it.
	sf_close(file);
	return sink.bytes;
}

} // namespace

std::string EncodeSound(const SoundEncoding& encoding, const std::vector<float>& frames, int rate, int channels) {
	return Encode(encoding, frames, rate, channels, nullptr);
}

std::string EncodeSoundWithTags(
	const SoundEncoding& encoding, const std::vector<float>& frames, const char* title, const char* comment) {
	return Encode(encoding, frames, 0, 0, [&](SNDFILE* file) {
		sf_set_string(file, SF_STR_TITLE, title);
		sf_set_string(file, SF_STR_COMMENT, comment);
	});
}

int64_t FramesLibsndfileReads(const std::string& bytes) {
	SF_INFO info;
	// libsndfile wants a zero format when reading, and fills in the fields from the file's header.
	memset(&info, 0, sizeof(info));
	SF_VIRTUAL_IO io = {SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
	Sink source;
	source.bytes = bytes;
	SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &source);
	if (!file) return -1;
	std::vector<float> frames(1024 * static_cast<size_t>(info.channels));
	int64_t count = 0;
	sf_count_t got = 0;
	while ((got = sf_readf_float(file, frames.data(), 1024)) > 0) count += got;
	sf_close(file);
	return count;
}

std::vector<float> Sine(double frequency, float amplitude, double seconds, int rate) {
	// Rounds because the product can fall just short: 0.29 seconds at a rate of 100 would truncate
	// to 28 frames, not 29.
	const size_t count = static_cast<size_t>(std::lround(seconds * rate));
	std::vector<float> frames(count);
	for (size_t i = 0; i < count; ++i) {
		frames[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
	}
	return frames;
}

size_t RisingZeroCrossings(const std::vector<float>& frames, int channels, int channel) {
	size_t crossings = 0;
	// Starts at the second frame, as each sample is compared with the one before it in its
	// channel. Zero counts as above, so -0.5, 0, 0.5 is one crossing.
	for (size_t i = channels; i + channel < frames.size(); i += channels) {
		if (frames[i - channels + channel] < 0.0f && frames[i + channel] >= 0.0f) ++crossings;
	}
	return crossings;
}

float PeakOf(const std::vector<float>& frames, int channels, int channel) {
	float peak = 0.0f;
	for (size_t i = channel; i < frames.size(); i += channels) peak = std::max(peak, std::fabs(frames[i]));
	return peak;
}

size_t SoundingFrames(const std::vector<float>& stereo) {
	// Trims from the end only, so silence between sounds still counts: {0, 0, 0.5, 0, 0, 0} gives
	// 2.
	size_t frames = stereo.size() / 2;
	while (frames > 0 && stereo[frames * 2 - 1] == 0.0f && stereo[frames * 2 - 2] == 0.0f) --frames;
	return frames;
}

std::map<std::string, std::string>& MemoryFiles::Files() {
	// Built on first call and shared by the whole process, so a file stays until a test removes
	// it.
	static std::map<std::string, std::string> files;
	return files;
}

AudioFileCallbacks MemoryFiles::Callbacks() {
	AudioFileCallbacks callbacks;
	callbacks.open = FileOpen;
	callbacks.close = FileClose;
	callbacks.read = FileRead;
	callbacks.seek = FileSeek;
	return callbacks;
}

uint64_t MemoryFiles::BytesRead() {
	return sBytesRead.load();
}

void MemoryFiles::ResetBytesRead() {
	sBytesRead = 0;
}
