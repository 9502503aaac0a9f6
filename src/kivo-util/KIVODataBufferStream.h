#ifndef KIVO_DATA_BUFFER_STREAM_H
#define KIVO_DATA_BUFFER_STREAM_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-util/KIVODataBuffer.h"
#include "kivo-util/KIVOOpenableStream.h"
#include "qx-util/streams/QXByteStream.h"

// Stream access to the bytes of a data buffer: reads walk them, writes
// overwrite them in place and never grow the buffer. While open the stream
// keeps the buffer alive, but takes the buffer's lock only for each read,
// write or length asked: a lock kept between calls would leave a task
// thread's worker waiting on the script, and the script (or the process
// exit) joining that worker would then wait for ever. So the buffer's own
// methods and workers go on while a stream is open, and the stream sees the
// bytes as they stand at each call.
class KIVODataBufferStream : public KIVOOpenableStream<KIVODataBufferStream> {
public:
	KIVODataBufferStream();
	~KIVODataBufferStream() override;

	static constexpr const char* OPEN_SIGNATURE = "UU";

	const char* TypeName() const override { return "KIVODataBufferStream"; }

	// Closes any buffer open before; false without a buffer.
	bool Open(KIVODataBuffer* buffer);
	void Close();
	// open(buffer): true, or nothing without a buffer
	int OpenFromLua(KIVOLuaState& state);

private:
	// The buffer's bytes as a stream with a cursor of its own, each call
	// inside the buffer's lock.
	class LockedBytes : public QXStream {
	public:
		void Attach(KIVODataBuffer* buffer);

		uint32_t GetCapabilities() override;
		uint32_t GetCursor() override { return mCursor; }
		uint32_t GetLength() override;
		uint32_t ReadBytes(void* buffer, uint32_t size) override;
		int SetCursor(uint32_t offset) override;
		uint32_t WriteBytes(const void* buffer, uint32_t size) override;

	private:
		// Runs the action on a byte stream over the bytes as they stand, at
		// this cursor; 0 when the lock was not had.
		template <typename ACTION>
		uint32_t WithBytes(ACTION action);

		KIVODataBuffer* mBuffer = nullptr;
		uint32_t mCursor = 0;
	};

	LockedBytes mBytes;
	KIVOLuaSharedPtr<KIVODataBuffer> mBuffer;
};

#endif
