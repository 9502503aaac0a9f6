/*
 * Turns an open decoder into a sound, either by decoding it whole into one growing buffer or by
 * handing it to a stream that reads it during playback. Errors come back as result codes, and the
 * half-built sound is freed on the way out. The destructor takes back the memory counts added
 * here.
 */
#include "platform/audio/AudioSound.h"

#include "platform/audio/AudioMemory.h"
#include "platform/audio/AudioResult.h"

#include <cstdlib>
#include <cstring>

AudioSound::~AudioSound() {
	if (mData) {
		free(mData);
		AudioMemory::Remove(mCapacityBytes);
	}
	AudioMemory::Remove(sizeof(AudioSound));
}

int AudioSound::Make(std::unique_ptr<AudioDecoder> decoder, bool stream, uint32_t ringFrames, AudioSound** sound) {
	std::unique_ptr<AudioSound> made(new AudioSound());
	// Counted before anything can fail, since the destructor subtracts it on the early returns
	// too.
	AudioMemory::Add(sizeof(AudioSound));
	made->mChannels = decoder->GetChannels();
	made->mRate = decoder->GetRate();
	if (stream) {
		made->mStream.reset(new AudioStream(std::move(decoder), ringFrames));
		if (!made->mStream->Allocate()) return AUDIO_ERR_MEMORY;
	} else {
		const int result = made->DecodeAll(*decoder);
		if (result != AUDIO_OK) return result;
	}
	*sound = made.release();
	return AUDIO_OK;
}

// In blocks, growing as frames come: the frame count a header declares is
// not believed (a forged one asks for terabytes, a cut file holds fewer).
int AudioSound::DecodeAll(AudioDecoder& decoder) {
	const size_t frameBytes = static_cast<size_t>(mChannels) * sizeof(float);
	for (;;) {
		const size_t neededBytes = (mFrames + kDecodeBlockFrames) * frameBytes;
		if (neededBytes > mCapacityBytes) {
			// In stereo the buffer starts at 131072 bytes, then doubles to 262144 and 524288, the
			// third block needing 393216.
			size_t capacity = mCapacityBytes ? mCapacityBytes * 2 : neededBytes;
			if (capacity < neededBytes) capacity = neededBytes;
			if (capacity > kMaxSampleBytes) capacity = kMaxSampleBytes;
			if (capacity < neededBytes) return AUDIO_ERR_MEMORY;
			float* grown = static_cast<float*>(realloc(mData, capacity));
			// The old buffer is still in mData, so the destructor frees it.
			if (!grown) return AUDIO_ERR_MEMORY;
			mData = grown;
			AudioMemory::Add(capacity - mCapacityBytes);
			mCapacityBytes = capacity;
		}
		const size_t got = decoder.Read(mData + mFrames * mChannels, kDecodeBlockFrames);
		mFrames += got;
		if (got < kDecodeBlockFrames) return AUDIO_OK;
	}
}
