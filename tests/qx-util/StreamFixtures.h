#ifndef STREAM_FIXTURES_H
#define STREAM_FIXTURES_H

#include "qx-util/streams/QXMemStream.h"

#include <algorithm>
#include <string>

// Everything a memory stream holds, read from the start.
inline std::string Contents(QXMemStream& stream) {
	stream.Seek(0, SEEK_SET);
	std::string bytes(stream.GetLength(), '\0');
	stream.ReadBytes(&bytes[0], stream.GetLength());
	return bytes;
}

// A memory stream that counts the reads asked of it.
class CountingStream : public QXMemStream {
public:
	uint32_t ReadBytes(void* buffer, uint32_t size) override {
		++mReads;
		return QXMemStream::ReadBytes(buffer, size);
	}
	uint32_t mReads = 0;
};

// A memory stream that takes at most perWrite bytes a write and total bytes in all.
class StingyStream : public QXMemStream {
public:
	explicit StingyStream(uint32_t perWrite, uint32_t total = 0xFFFFFFFF) : mPerWrite(perWrite), mRoom(total) {}
	uint32_t WriteBytes(const void* buffer, uint32_t size) override {
		const uint32_t count = std::min({ size, mPerWrite, mRoom });
		mRoom -= count;
		return QXMemStream::WriteBytes(buffer, count);
	}

private:
	uint32_t mPerWrite;
	uint32_t mRoom;
};

#endif
