#ifndef AUDIO_DECODER_H
#define AUDIO_DECODER_H

#include "platform/audio/AudioFileCallbacks.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdint>


// One encoded sound read through libsndfile (WAV, OGG/Vorbis, FLAC, MP3 and
// the rest it knows), from a file of the callbacks or from a copy of bytes
// in memory. Frames come out as interleaved floats in [-1, 1].
class AudioDecoder {
public:
	// Channels beyond this are refused: no sound needs them, and the mixer
	// sizes its scratch frames by it.
	static const uint32_t kMaxChannels = 64;

	AudioDecoder() = default;
	~AudioDecoder();
	AudioDecoder(const AudioDecoder&) = delete;
	AudioDecoder& operator=(const AudioDecoder&) = delete;

	// Each returns an AudioResult; a decoder is opened once.
	int OpenFile(const AudioFileCallbacks& callbacks, const char* name);
	int OpenMemory(const void* bytes, size_t size);

	uint32_t GetChannels() const { return mChannels; }
	uint32_t GetRate() const { return mRate; }

	// Up to `frames` frames; fewer only at the end of the data or on an error.
	size_t Read(float* frames, size_t count);
	// Back to the first frame; false when the source cannot seek.
	bool Rewind();

private:
	int OpenSource();
	// The chunk lists of a RIFF, RIFX, RF64 or AIFF file walked before the
	// decoder sees them; AUDIO_ERR_FORMAT, with a log line, when a chunk
	// before the sound data (a list aside) runs past the end of the file or a
	// list's members would make libsndfile's reader loop.
	int CheckChunks();
	// The members of a list, read as libsndfile reads them; false when they
	// step back. `resume` is where the chunk walk goes on (libsndfile leaves
	// a list at a "data" mark, or where its count of an exif list ends),
	// `pad` the step over the list's pad byte.
	bool ListAddsUp(uint64_t start, uint64_t size, bool bigEndian, uint64_t pad, uint64_t* resume);
	// The rest of a list from an exif mark: `at` moves on as libsndfile
	// reads, `skew` grows by what it counts beyond that; true when the
	// reading ends early and the list goes on.
	bool WalkExif(uint64_t& at, uint64_t length, bool bigEndian, uint64_t& skew);
	bool ReadAt(uint64_t offset, unsigned char* bytes, size_t count);

	static sf_count_t VioLength(void* self);
	static sf_count_t VioSeek(sf_count_t offset, int whence, void* self);
	static sf_count_t VioRead(void* buffer, sf_count_t count, void* self);
	static sf_count_t VioWrite(const void* buffer, sf_count_t count, void* self);
	static sf_count_t VioTell(void* self);

	SNDFILE* mFile = nullptr;
	uint32_t mChannels = 0;
	uint32_t mRate = 0;

	// the source: a file handle of the callbacks, or our copy of the bytes
	AudioFileCallbacks mCallbacks;
	void* mHandle = nullptr;
	unsigned char* mBytes = nullptr;
	size_t mLength = 0;
	size_t mPosition = 0;
};

#endif
