#ifndef KIVO_AUDIO_SAMPLER_H
#define KIVO_AUDIO_SAMPLER_H

#include "kivo-sim/nodes/KIVONode.h"
#include "platform/audio/AudioCaptureQueue.h"

#include <atomic>
#include <cstdint>

// Captures 16-bit big-endian PCM from the microphone into a ring of buffer
// copies, and hands scripts one buffer per read. The capture thread fills
// slots and the main thread empties them, without a lock: a slot's byte
// count is published with release once its bytes are in place and read
// with acquire, and a slot being copied in or out is marked, so neither side
// touches it until the other is done.
class KIVOAudioSampler : public virtual KIVONode {
public:
	// Slots and queue buffers together stay below this.
	static const uint64_t kMaxRingBytes = uint64_t(1) << 30;

	KIVOAudioSampler();
	~KIVOAudioSampler() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOAudioSampler"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void SetNumChannels(uint32_t channels) { mNumChannels = channels; }
	void SetFrequency(uint32_t frequency) { mSampleRate = frequency; }
	void PrepareBuffer(double seconds, uint32_t count);
	void Start();
	void Stop();
	void Pause() { mIsRecording.store(false, std::memory_order_release); }
	void Resume() { mIsRecording.store(true, std::memory_order_release); }
	bool IsQueueReady() const { return mIsQueueReady; }
	uint32_t GetBufferSize() const { return mBufferSize; }

private:
	// Hands the first slot from the read cursor that holds a buffer to
	// convert (big-endian bytes, sample count), then empties it; false when
	// none holds one.
	template <typename CONVERT>
	bool ReadSlot(CONVERT convert);

	// slot byte counts that are not counts
	static const uint32_t SLOT_WRITING = 0xFFFFFFFF;
	static const uint32_t SLOT_READING = 0xFFFFFFFE;

	static int _setNumChannels(lua_State* L);
	static int _setFrequency(lua_State* L);
	static int _prepareBuffer(lua_State* L);
	static int _start(lua_State* L);
	static int _read(lua_State* L);
	static int _stop(lua_State* L);
	static int _pause(lua_State* L);
	static int _resume(lua_State* L);

	static void HandleInput(void* user, AudioCaptureQueue* queue, AudioCaptureBuffer* buffer);
	// Disposes of the queue (its callback returned) before freeing the ring.
	void ReleaseQueueAndRing();

	uint32_t mSampleRate = 0;
	uint32_t mNumChannels = 0;
	uint32_t mBufferSize = 0;
	uint32_t mNumBuffers = 0;
	unsigned char** mBufferAry = nullptr;
	std::atomic<uint32_t>* mBufferSizeAry = nullptr;
	AudioCaptureFormat mFormat;
	AudioCaptureQueue* mQueue = nullptr;
	uint32_t mWriteIndex = 0;
	uint32_t mReadIndex = 0;
	std::atomic<bool> mIsRecording { false };
	bool mIsQueueReady = false;
};

#endif
