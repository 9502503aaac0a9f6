/*
 * Passes decoded frames from a producer to a reader through a ring, with atomic counts instead of
 * a lock on the reader's side. The counts grow during play and are masked into ring slots, so
 * written minus read is what waits to be played. A second small ring holds the write counts at
 * which passes of the file ended.
 */
#include "platform/audio/AudioStream.h"

#include "platform/audio/AudioMemory.h"

#include <cstdlib>

AudioStream::AudioStream(std::unique_ptr<AudioDecoder> decoder, uint32_t ringFrames)
	: mDecoder(std::move(decoder)), mRingFrames(ringFrames) {
	mChannels = mDecoder->GetChannels();
}

AudioStream::~AudioStream() {
	if (mRing) {
		free(mRing);
		AudioMemory::Remove(MemoryBytes());
	}
}

bool AudioStream::Allocate() {
	mRing = static_cast<float*>(calloc(static_cast<size_t>(mRingFrames) * mChannels, sizeof(float)));
	if (!mRing) return false;
	AudioMemory::Add(MemoryBytes());
	return true;
}

void AudioStream::Fill() {
	std::lock_guard<std::mutex> lock(mDecoderMutex);
	while (!mExhausted.load(std::memory_order_relaxed)) {
		const uint64_t written = mWritten.load(std::memory_order_relaxed);
		const uint64_t free = mRingFrames - (written - mRead.load(std::memory_order_acquire));
		if (free == 0) return;
		// one contiguous run of the ring at a time
		const uint64_t offset = written & (mRingFrames - 1);
		// With 16384 ring frames, 16000 written and 10000 read, 10384 are free: this run takes
		// 384, the next 10000 from slot 0.
		uint64_t run = mRingFrames - offset;
		if (run > free) run = free;
		const size_t got = mDecoder->Read(mRing + offset * mChannels, static_cast<size_t>(run));
		// Stored after the samples, so a reader that sees the new count finds them in place.
		mWritten.store(written + got, std::memory_order_release);
		mPassFrames += got;
		if (got == run) continue;
		// the end of a pass: note it and go round, unless the list is full
		const uint32_t tail = mEndTail.load(std::memory_order_relaxed);
		// mPassFrames is kept, so a later call can still note this end.
		if (tail - mEndHead.load(std::memory_order_acquire) >= kMaxEnds) return;
		if (mPassFrames == 0 || !mDecoder->Rewind()) {
			// Set before the end is published, so a reader that sees the end sees this too.
			mExhausted.store(true, std::memory_order_release);
		}
		mEnds[tail % kMaxEnds] = written + got;
		mEndTail.store(tail + 1, std::memory_order_release);
		mPassFrames = 0;
	}
}

void AudioStream::Restart() {
	std::lock_guard<std::mutex> lock(mDecoderMutex);
	mDecoder->Rewind();
	mWritten.store(0, std::memory_order_relaxed);
	mRead.store(0, std::memory_order_relaxed);
	mEndHead.store(0, std::memory_order_relaxed);
	mEndTail.store(0, std::memory_order_relaxed);
	mPassFrames = 0;
	mExhausted.store(false, std::memory_order_release);
}

uint64_t AudioStream::NextEnd() const {
	const uint32_t head = mEndHead.load(std::memory_order_relaxed);
	if (head == mEndTail.load(std::memory_order_acquire)) return UINT64_MAX;
	return mEnds[head % kMaxEnds];
}

void AudioStream::PopEnd() {
	mEndHead.store(mEndHead.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
