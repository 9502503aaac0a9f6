#ifndef AUDIO_CAPTURE_QUEUE_H
#define AUDIO_CAPTURE_QUEUE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The capture format: linear PCM, interleaved by frame.
struct AudioCaptureFormat {
	double mSampleRate = 0.0;
	uint32_t mBytesPerPacket = 0;
	uint32_t mFramesPerPacket = 0;
	uint32_t mBytesPerFrame = 0;
	uint32_t mChannelsPerFrame = 0;
	uint32_t mBitsPerChannel = 0;
	bool mBigEndian = false;
};

// One buffer of a queue: its capacity, its bytes and how many it holds.
struct AudioCaptureBuffer {
	uint32_t mCapacity = 0;
	unsigned char* mData = nullptr;
	uint32_t mByteSize = 0;
};

class AudioCaptureQueue;
typedef void (*AudioCaptureCallback)(void* user, AudioCaptureQueue* queue, AudioCaptureBuffer* buffer);
// A stand-in source for tests: fills the bytes it is handed, on the queue's thread.
typedef void (*AudioCaptureSource)(void* user, unsigned char* bytes, uint32_t size);

// A recording queue over SDL2 capture: the caller allocates buffers and
// enqueues them; the device's bytes fill the first queued buffer, and each
// full one goes to the callback on the capture thread, which enqueues it
// again. Nothing on that thread allocates. Calls answer 0 for success.
class AudioCaptureQueue {
public:
	// Opens the capture device (16-bit signed samples in the format's byte
	// order), or the test source when one is set; nonzero when neither opens.
	static int NewInput(const AudioCaptureFormat& format, AudioCaptureCallback callback, void* user,
		AudioCaptureQueue** queue);
	// For every queue made from now on; null for the device again.
	static void SetTestSource(AudioCaptureSource source, void* user);

	int AllocateBuffer(uint32_t capacity, AudioCaptureBuffer** buffer);
	int EnqueueBuffer(AudioCaptureBuffer* buffer);
	int Start();
	// Once this returns the callback is not running and does not run again
	// until the next Start.
	int Stop();
	// Stops, then frees the queue and its buffers.
	int Dispose();

private:
	AudioCaptureQueue() = default;
	~AudioCaptureQueue();

	static void DeviceCallback(void* self, unsigned char* stream, int length);
	void Deliver(const unsigned char* bytes, uint32_t size);
	AudioCaptureBuffer* Front();
	void PopFront();
	void SourceThreadMain();

	AudioCaptureCallback mCallback = nullptr;
	void* mUser = nullptr;
	uint32_t mDevice = 0;
	AudioCaptureSource mSource = nullptr;
	void* mSourceUser = nullptr;
	std::thread mSourceThread;
	std::atomic<bool> mRunning { false };

	std::vector<AudioCaptureBuffer*> mBuffers;
	// the queued buffers in order: a ring as long as the buffers there are
	std::mutex mQueueMutex;
	std::vector<AudioCaptureBuffer*> mQueued;
	size_t mQueueHead = 0;
	size_t mQueueCount = 0;
};

#endif
