#ifndef AUDIO_STREAM_H
#define AUDIO_STREAM_H

#include "platform/audio/AudioDecoder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// A sound decoded while it plays. A producer (the stream thread with a
// device, the mixing thread itself without one) decodes ahead into a ring of
// frames, going round the file again at its end and noting where each pass
// ended; the mixer reads frames behind it and decides at each noted end
// whether the voice loops. The ring is the only memory a stream holds, so a
// long file plays in a fixed amount.
class AudioStream {
public:
	// the ring's least size; a device's mixer may need a larger one
	static constexpr uint32_t kRingFrames = 16384;
	static const uint32_t kMaxEnds = 64;

	// `ringFrames` is a power of two.
	AudioStream(std::unique_ptr<AudioDecoder> decoder, uint32_t ringFrames);
	~AudioStream();
	AudioStream(const AudioStream&) = delete;
	AudioStream& operator=(const AudioStream&) = delete;

	bool Allocate();
	uint32_t GetChannels() const { return mChannels; }
	size_t MemoryBytes() const { return static_cast<size_t>(mRingFrames) * mChannels * sizeof(float); }

	// Producer side: decodes until the ring or the list of ends is full.
	// Takes the decoder lock; never called by a device's mixing callback.
	void Fill();
	// Back to the first frame, ring emptied. Only while no voice plays it.
	void Restart();

	// Mixer side.
	uint64_t ReadIndex() const { return mRead.load(std::memory_order_relaxed); }
	uint64_t Available() const { return mWritten.load(std::memory_order_acquire) - ReadIndex(); }
	const float* Frame(uint64_t index) const { return mRing + (index & (mRingFrames - 1)) * mChannels; }
	// The next noted pass end, or UINT64_MAX for none yet.
	uint64_t NextEnd() const;
	void PopEnd();
	void Consume(uint64_t frames) { mRead.store(ReadIndex() + frames, std::memory_order_release); }
	// No frame will ever come again: the file gave none on a pass.
	bool IsExhausted() const { return mExhausted.load(std::memory_order_acquire); }

private:
	std::unique_ptr<AudioDecoder> mDecoder;
	std::mutex mDecoderMutex;
	uint32_t mChannels;
	uint32_t mRingFrames;
	float* mRing = nullptr;
	std::atomic<uint64_t> mWritten { 0 };
	std::atomic<uint64_t> mRead { 0 };
	// frames written in the current pass of the file
	uint64_t mPassFrames = 0;
	uint64_t mEnds[kMaxEnds] = {};
	std::atomic<uint32_t> mEndHead { 0 };
	std::atomic<uint32_t> mEndTail { 0 };
	std::atomic<bool> mExhausted { false };
};

#endif
