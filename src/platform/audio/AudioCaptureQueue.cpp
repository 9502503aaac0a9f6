/*
 * Captures 16-bit audio into caller-queued buffers and hands each full one to a callback. Bytes
 * come from an SDL capture device or, when a test source was set before the queue was made, from a
 * thread that calls that source. Buffers are allocated, enqueued, filled in queue order, then
 * passed to the callback, which enqueues them again to keep capture going. The mutex guards the
 * ring but is never held during the callback.
 */
#include "platform/audio/AudioCaptureQueue.h"

#include "platform/audio/AudioSystem.h"

#include <SDL.h>

#include <cstring>
#include <new>

namespace {

AudioCaptureSource sTestSource = nullptr;
void* sTestSourceUser = nullptr;

} // namespace

// Affects only queues made afterwards, since NewInput copies the pair into each queue.
void AudioCaptureQueue::SetTestSource(AudioCaptureSource source, void* user) {
	sTestSource = source;
	sTestSourceUser = user;
}

int AudioCaptureQueue::NewInput(const AudioCaptureFormat& format, AudioCaptureCallback callback, void* user,
	AudioCaptureQueue** queue) {
	// The sample rate test is written as a negated range so that NaN is refused too.
	if (!callback || !queue || format.mBitsPerChannel != 16 || format.mChannelsPerFrame == 0 ||
		format.mChannelsPerFrame > 255 || !(format.mSampleRate >= 1.0 && format.mSampleRate <= 1e6)) {
		return -1;
	}
	AudioCaptureQueue* made = new AudioCaptureQueue();
	made->mCallback = callback;
	made->mUser = user;
	if (sTestSource) {
		made->mSource = sTestSource;
		made->mSourceUser = sTestSourceUser;
		*queue = made;
		return 0;
	}
	AudioSystem::QuietDeviceLibraries();
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		delete made;
		return -1;
	}
	SDL_AudioSpec want;
	SDL_zero(want);
	want.freq = static_cast<int>(format.mSampleRate);
	want.format = format.mBigEndian ? AUDIO_S16MSB : AUDIO_S16LSB;
	want.channels = static_cast<Uint8>(format.mChannelsPerFrame);
	want.samples = 1024;
	want.callback = DeviceCallback;
	want.userdata = made;
	SDL_AudioSpec have;
	// With no format changes allowed, SDL converts to the requested format, so the obtained spec
	// needs no check. The device opens paused and stays silent until Start.
	made->mDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
	if (made->mDevice == 0) {
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		delete made;
		return -1;
	}
	*queue = made;
	return 0;
}

AudioCaptureQueue::~AudioCaptureQueue() {
	for (AudioCaptureBuffer* buffer : mBuffers) {
		delete[] buffer->mData;
		delete buffer;
	}
}

int AudioCaptureQueue::AllocateBuffer(uint32_t capacity, AudioCaptureBuffer** buffer) {
	if (!buffer || capacity == 0) return -1;
	AudioCaptureBuffer* made = new AudioCaptureBuffer();
	made->mData = new (std::nothrow) unsigned char[capacity];
	if (!made->mData) {
		delete made;
		return -1;
	}
	made->mCapacity = capacity;
	std::lock_guard<std::mutex> lock(mQueueMutex);
	mBuffers.push_back(made);
	// the ring of queued buffers grows here, never on the capture thread
	mQueued.resize(mBuffers.size());
	*buffer = made;
	return 0;
}

int AudioCaptureQueue::EnqueueBuffer(AudioCaptureBuffer* buffer) {
	std::lock_guard<std::mutex> lock(mQueueMutex);
	// Also refuses while no buffer is allocated, which keeps the modulo below from dividing by
	// zero.
	if (!buffer || mQueueCount >= mQueued.size()) return -1;
	buffer->mByteSize = 0;
	// With 3 slots, head 2 and one buffer queued, the next goes to slot (2 + 1) % 3 = 0.
	mQueued[(mQueueHead + mQueueCount) % mQueued.size()] = buffer;
	++mQueueCount;
	return 0;
}

AudioCaptureBuffer* AudioCaptureQueue::Front() {
	std::lock_guard<std::mutex> lock(mQueueMutex);
	return mQueueCount ? mQueued[mQueueHead] : nullptr;
}

// Call only after Front returned a buffer: an empty queue would wrap the count below zero.
void AudioCaptureQueue::PopFront() {
	std::lock_guard<std::mutex> lock(mQueueMutex);
	mQueueHead = (mQueueHead + 1) % mQueued.size();
	--mQueueCount;
}

int AudioCaptureQueue::Start() {
	if (mRunning.exchange(true)) return 0;
	if (mSource) {
		mSourceThread = std::thread(&AudioCaptureQueue::SourceThreadMain, this);
	} else {
		SDL_PauseAudioDevice(mDevice, 0);
	}
	return 0;
}

int AudioCaptureQueue::Stop() {
	mRunning = false;
	if (mSource) {
		if (mSourceThread.joinable()) mSourceThread.join();
	} else if (mDevice) {
		SDL_PauseAudioDevice(mDevice, 1);
		// a callback under way holds the device lock: this waits it out
		SDL_LockAudioDevice(mDevice);
		SDL_UnlockAudioDevice(mDevice);
	}
	return 0;
}

int AudioCaptureQueue::Dispose() {
	Stop();
	if (mDevice) {
		SDL_CloseAudioDevice(mDevice);
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
	}
	delete this;
	return 0;
}

void AudioCaptureQueue::DeviceCallback(void* self, unsigned char* stream, int length) {
	AudioCaptureQueue* queue = static_cast<AudioCaptureQueue*>(self);
	if (queue->mRunning) queue->Deliver(stream, static_cast<uint32_t>(length));
}

// Bytes fill the first queued buffer; a full one goes to the callback. With
// no buffer queued the bytes are dropped, as a recording queue drops them.
void AudioCaptureQueue::Deliver(const unsigned char* bytes, uint32_t size) {
	while (size > 0) {
		AudioCaptureBuffer* buffer = Front();
		if (!buffer) return;
		// Never zero, as empty capacities are refused and full buffers leave the queue. With 96
		// bytes of room and 200 arriving, 96 complete this buffer and 104 go to the next.
		const uint32_t room = buffer->mCapacity - buffer->mByteSize;
		const uint32_t taken = size < room ? size : room;
		memcpy(buffer->mData + buffer->mByteSize, bytes, taken);
		buffer->mByteSize += taken;
		bytes += taken;
		size -= taken;
		if (buffer->mByteSize == buffer->mCapacity) {
			// Popped before the callback, so a slot is free when the callback enqueues this same
			// buffer again.
			PopFront();
			mCallback(mUser, this, buffer);
		}
	}
}

// A test source delivers flat out: whole buffers, as fast as they come back.
void AudioCaptureQueue::SourceThreadMain() {
	while (mRunning) {
		AudioCaptureBuffer* buffer = Front();
		if (!buffer) {
			std::this_thread::yield();
			continue;
		}
		mSource(mSourceUser, buffer->mData, buffer->mCapacity);
		buffer->mByteSize = buffer->mCapacity;
		PopFront();
		mCallback(mUser, this, buffer);
	}
}
