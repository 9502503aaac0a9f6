/*
 * Records microphone PCM into a ring of slots and turns one slot per script read into a string or
 * a table of numbers. Scripts set channels and frequency first, because PrepareBuffer fixes the
 * format, sizes the ring and opens the queue from them; Start then lets buffers in. HandleInput
 * fills slots on the capture thread and ReadSlot empties them on the main thread. They meet at the
 * atomics in mBufferSizeAry: zero is an empty slot, SLOT_WRITING and SLOT_READING are claims, and
 * other values are byte counts. Each side moves its own cursor.
 */
#include "kivo-audiosampler/KIVOAudioSampler.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-vfs/qx_functions.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Joins a big-endian byte pair into a signed sample: 0xFF, 0x38 becomes 0xFF38, which is -200. The
// step through uint16_t keeps just the low 16 bits before they are read as signed.
int16_t SampleAt(const unsigned char* bytes, size_t index) {
	return static_cast<int16_t>(static_cast<uint16_t>((bytes[index * 2] << 8) | bytes[index * 2 + 1]));
}

} // namespace

KIVOAudioSampler::KIVOAudioSampler() {
	BeginRTTI<KIVOAudioSampler>(this);
	ExtendRTTI<KIVONode>(this);
	EndRTTI();
}

KIVOAudioSampler::~KIVOAudioSampler() {
	ReleaseQueueAndRing();
}

KIVOLuaClass* KIVOAudioSampler::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOAudioSampler>::Get();
}

void KIVOAudioSampler::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOAudioSampler>::Get()->FinishRegistration();
}

void KIVOAudioSampler::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"pause", _pause},
		{"prepareBuffer", _prepareBuffer},
		{"read", _read},
		{"resume", _resume},
		{"setFrequency", _setFrequency},
		{"setNumChannels", _setNumChannels},
		{"start", _start},
		{"stop", _stop},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Serves the destructor, a repeated PrepareBuffer and its failure paths, so it must cope with a
// half-built ring. Each pointer is nulled once freed, and the slots are freed while mNumBuffers
// still holds their count.
void KIVOAudioSampler::ReleaseQueueAndRing() {
	mIsRecording.store(false, std::memory_order_release);
	if (mQueue) {
		mQueue->Dispose();
		mQueue = nullptr;
	}
	if (mBufferAry) {
		for (uint32_t i = 0; i < mNumBuffers; ++i) qx_free(mBufferAry[i]);
		qx_free(mBufferAry);
		mBufferAry = nullptr;
	}
	delete[] mBufferSizeAry;
	mBufferSizeAry = nullptr;
	// a read walks as many slots as this says
	mNumBuffers = 0;
	mIsQueueReady = false;
	mWriteIndex = 0;
	mReadIndex = 0;
}

// Sizes are worked out in 64 bits and checked before anything is opened or
// allocated: a slot smaller than the bytes the capture copies in would be
// written past its end.
void KIVOAudioSampler::PrepareBuffer(double seconds, uint32_t count) {
	// a second call starts afresh: the old queue stops before its ring goes
	ReleaseQueueAndRing();
	// Samples of one frame lie side by side and a packet is one frame, so both sizes are 2 bytes
	// per channel, 4 for stereo. Later calls to the setters count only from the next
	// PrepareBuffer.
	mFormat = AudioCaptureFormat();
	mFormat.mSampleRate = mSampleRate;
	mFormat.mBytesPerPacket = 2 * mNumChannels;
	mFormat.mFramesPerPacket = 1;
	mFormat.mBytesPerFrame = 2 * mNumChannels;
	mFormat.mChannelsPerFrame = mNumChannels;
	mFormat.mBitsPerChannel = 16;
	mFormat.mBigEndian = true;

	// A part of a frame rounds up to a whole one. The range test comes before the cast to an
	// integer, which is undefined for a double out of range; NaN and a sample rate of zero fail it
	// too.
	const double frames = std::ceil(seconds * mSampleRate);
	const bool sized = frames >= 1.0 && frames <= 4294967295.0 && mNumChannels > 0 && mNumChannels <= 255 && count > 0;
	// Half a second at 44100 Hz in stereo is 22050 frames, or 88200 bytes a slot; the limit below
	// then allows 1073741824 / 176400 = 6086 slots. Dividing the limit avoids a product that could
	// overflow.
	const uint64_t size = sized ? static_cast<uint64_t>(frames) * mFormat.mBytesPerFrame : 0;
	// each slot has a queue buffer of its size beside it
	if (!sized || size > 0x7FFFFFFF || count > kMaxRingBytes / (size * 2)) {
		KIVOLogPrintf("invalid arg?");
		return;
	}

	if (AudioCaptureQueue::NewInput(mFormat, HandleInput, this, &mQueue) != 0) {
		mQueue = nullptr;
		KIVOLogPrintf("AudioQueueNewInput failed\n");
		return;
	}
	KIVOLogPrintf("bufsize:%d\n", static_cast<int>(size));
	mBufferSize = static_cast<uint32_t>(size);
	mNumBuffers = count;

	// zeroed, so a release after a partial allocation frees only what was made
	mBufferAry = static_cast<unsigned char**>(qx_calloc(count, sizeof(unsigned char*)));
	mBufferSizeAry = new (std::nothrow) std::atomic<uint32_t>[count];
	if (!mBufferAry || !mBufferSizeAry) {
		ReleaseQueueAndRing();
		return;
	}
	// Zero means empty. Each slot needs this value before recording is switched on, as HandleInput
	// and ReadSlot both decide by it.
	for (uint32_t i = 0; i < count; ++i) mBufferSizeAry[i].store(0, std::memory_order_relaxed);
	for (uint32_t i = 0; i < count; ++i) {
		mBufferAry[i] = static_cast<unsigned char*>(qx_malloc(mBufferSize));
		if (!mBufferAry[i]) {
			ReleaseQueueAndRing();
			return;
		}
		AudioCaptureBuffer* buffer = nullptr;
		if (mQueue->AllocateBuffer(mBufferSize, &buffer) != 0) {
			KIVOLogPrintf("AudioQueueAllocateBuffer failed\n");
			ReleaseQueueAndRing();
			return;
		}
		// All buffers are queued up front, so capture has room as soon as it starts; HandleInput
		// queues each one again after use.
		if (mQueue->EnqueueBuffer(buffer) != 0) {
			KIVOLogPrintf("AudioQueueEnqueueBuffer failed\n");
			ReleaseQueueAndRing();
			return;
		}
	}
	mIsQueueReady = true;
}

// The flag goes up after the queue has started, so a buffer that arrives in between is requeued
// without being copied.
void KIVOAudioSampler::Start() {
	if (!mQueue || mQueue->Start() != 0) {
		KIVOLogPrintf("AudioQueueStart failed\n");
		return;
	}
	mIsRecording.store(true, std::memory_order_release);
}

// Slots already filled stay readable after a stop, since ReadSlot does not look at the recording
// flag.
void KIVOAudioSampler::Stop() {
	mIsRecording.store(false, std::memory_order_release);
	if (mQueue) mQueue->Stop();
}

// On the capture thread. A slot the main thread is reading is left alone
// and the buffer dropped; any other slot, read or not, takes the newest bytes.
void KIVOAudioSampler::HandleInput(void* user, AudioCaptureQueue* queue, AudioCaptureBuffer* buffer) {
	KIVOAudioSampler* self = static_cast<KIVOAudioSampler*>(user);
	if (self->mIsRecording.load(std::memory_order_acquire)) {
		std::atomic<uint32_t>& state = self->mBufferSizeAry[self->mWriteIndex];
		uint32_t held = state.load(std::memory_order_acquire);
		// The exchange fails when the reader claimed the slot after the load above; this buffer is
		// then dropped, as if SLOT_READING had been seen at once.
		if (held != SLOT_READING && state.compare_exchange_strong(held, SLOT_WRITING, std::memory_order_acquire)) {
			const uint32_t bytes = buffer->mByteSize < self->mBufferSize ? buffer->mByteSize : self->mBufferSize;
			memcpy(self->mBufferAry[self->mWriteIndex], buffer->mData, bytes);
			state.store(bytes, std::memory_order_release);
			// The cursor moves only after a copy, so a dropped buffer leaves the next one to try
			// the same slot.
			self->mWriteIndex = (self->mWriteIndex + 1) % self->mNumBuffers;
		}
	}
	// the capture thread has no context, so no log of its own: standard output
	if (queue->EnqueueBuffer(buffer) != 0) qx_fprintf(qx_stdout, "cannot enque buffer\n");
}

// Looks at each slot once at most, starting from mReadIndex: with 5 slots and the cursor at 3 the
// order is 3, 4, 0, 1, 2. Before PrepareBuffer the count is zero, so the loop and its modulo are
// not reached.
template <typename CONVERT>
bool KIVOAudioSampler::ReadSlot(CONVERT convert) {
	for (uint32_t looked = 0; looked < mNumBuffers; ++looked) {
		const uint32_t slot = (mReadIndex + looked) % mNumBuffers;
		std::atomic<uint32_t>& state = mBufferSizeAry[slot];
		uint32_t held = state.load(std::memory_order_acquire);
		if (held == 0 || held == SLOT_WRITING || held == SLOT_READING) continue;
		if (!state.compare_exchange_strong(held, SLOT_READING, std::memory_order_acquire)) continue;
		// The count is in samples over all channels, and an odd last byte is left out. The bytes
		// belong to the reader only until the store below, so convert must not keep the pointer.
		convert(mBufferAry[slot], held / 2);
		state.store(0, std::memory_order_release);
		mReadIndex = (slot + 1) % mNumBuffers;
		return true;
	}
	return false;
}

int KIVOAudioSampler::_setNumChannels(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "UN");
	if (!self) return 0;
	self->SetNumChannels(state.ReadValue<uint32_t>(2, 2));
	return 0;
}

int KIVOAudioSampler::_setFrequency(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "UN");
	if (!self) return 0;
	self->SetFrequency(state.ReadValue<uint32_t>(2, 44100));
	return 0;
}

int KIVOAudioSampler::_prepareBuffer(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "UNN");
	if (!self) return 0;
	self->PrepareBuffer(state.ReadValue<double>(2, 1.0), state.ReadValue<uint32_t>(3, 5));
	return 0;
}

int KIVOAudioSampler::_start(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "U");
	if (!self) return 0;
	self->Start();
	return 0;
}

// Each path pushes exactly one value, which the return of 1 relies on. An unknown format leaves
// before ReadSlot, so it uses up no recorded buffer.
int KIVOAudioSampler::_read(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "U");
	if (!self) return 0;
	const char* format = state.ReadValue<const char*>(2, "float");
	enum { RAW, SHORT, CHAR, FLOAT } kind;
	if (strcmp(format, "raw") == 0) kind = RAW;
	else if (strcmp(format, "short") == 0) kind = SHORT;
	else if (strcmp(format, "char") == 0) kind = CHAR;
	else if (strcmp(format, "float") == 0) kind = FLOAT;
	else {
		state.Push();
		return 1;
	}
	const bool read = self->ReadSlot([&](const unsigned char* bytes, size_t samples) {
		if (kind == RAW) {
			// The extra byte keeps the request above zero when the slot holds no whole sample.
			unsigned char* swapped = static_cast<unsigned char*>(qx_malloc(samples * 2 + 1));
			if (!swapped) {
				state.Push();
				return;
			}
			// Raw strings come out little-endian: 0x12, 0x34 is handed over as 0x34, 0x12.
			for (size_t i = 0; i < samples; ++i) {
				swapped[i * 2] = bytes[i * 2 + 1];
				swapped[i * 2 + 1] = bytes[i * 2];
			}
			state.Push(static_cast<const void*>(swapped), samples * 2);
			qx_free(swapped);
			return;
		}
		lua_createtable(L, static_cast<int>(samples), 0);
		for (size_t i = 0; i < samples; ++i) {
			const int16_t value = SampleAt(bytes, i);
			// A sample of -200 reads as -200 for short, 0 for char (the division truncates toward
			// zero) and about -0.0061 for float. Floats run from -1.0 to just below 1.0.
			if (kind == SHORT) lua_pushinteger(L, value);
			else if (kind == CHAR) lua_pushinteger(L, value / 256);
			else lua_pushnumber(L, value / 32768.0);
			lua_rawseti(L, -2, static_cast<int>(i + 1));
		}
	});
	if (!read) state.Push();
	return 1;
}

int KIVOAudioSampler::_stop(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "U");
	if (!self) return 0;
	self->Stop();
	return 0;
}

int KIVOAudioSampler::_pause(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "U");
	if (!self) return 0;
	self->Pause();
	return 0;
}

int KIVOAudioSampler::_resume(lua_State* L) {
	KIVOLuaState state(L);
	KIVOAudioSampler* self = KIVOLogMgr::LuaSetup<KIVOAudioSampler>(state, "U");
	if (!self) return 0;
	self->Resume();
	return 0;
}
