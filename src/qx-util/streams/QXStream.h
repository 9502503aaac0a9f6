#ifndef QX_STREAM_H
#define QX_STREAM_H

#include "qx-util/streams/STLString.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <type_traits>

// The one byte-stream interface. Offsets, lengths and counts are 32-bit;
// 0xFFFFFFFF is "no known length" as a length and failure as a cursor move.
// Typed values travel little-endian, which is the host order.
class QXStream {
public:
	static constexpr uint32_t CAPS_READ = 0x1;
	static constexpr uint32_t CAPS_WRITE = 0x2;
	static constexpr uint32_t CAPS_SEEK = 0x4;

	static constexpr uint32_t UNKNOWN_LENGTH = 0xFFFFFFFF;

	QXStream() = default;
	QXStream(const QXStream&) = delete;
	QXStream& operator=(const QXStream&) = delete;

	virtual void Flush();
	virtual uint32_t GetCapabilities() = 0;
	virtual uint32_t GetCursor() = 0;
	virtual uint32_t GetLength();
	// How far a forward seek may go: the length, unless a stream over a
	// longer source can still reach positions its length cannot say.
	virtual uint32_t GetSeekableLength() { return GetLength(); }
	virtual bool AtEnd();
	virtual uint32_t ReadBytes(void* buffer, uint32_t size);
	virtual int SetCursor(uint32_t offset);
	virtual uint32_t WriteBytes(const void* buffer, uint32_t size);
	virtual ~QXStream();

	// Offsets wrap modulo 2^32, so a negative offset passed as its two's
	// complement moves backwards. Forward moves stay within the known length.
	int Seek(uint32_t offset, int origin);
	uint32_t LookAhead(void* buffer, uint32_t size);
	uint32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
	uint32_t VPrintf(const char* format, va_list args);
	STLString ReadToString(uint32_t size);
	uint32_t WriteStream(QXStream& source);
	uint32_t WriteStream(QXStream& source, uint32_t size);

	template <typename TYPE>
	TYPE Read(TYPE fallback) {
		static_assert(std::is_trivially_copyable<TYPE>::value, "typed reads move plain values");
		TYPE value;
		if (ReadBytes(&value, sizeof(TYPE)) != sizeof(TYPE)) return fallback;
		return value;
	}

	template <typename TYPE>
	void Write(TYPE value) {
		static_assert(std::is_trivially_copyable<TYPE>::value, "typed writes move plain values");
		WriteBytes(&value, sizeof(TYPE));
	}
};

// A bool travels as one byte; any non-zero byte reads as true.
template <>
inline bool QXStream::Read<bool>(bool fallback) {
	uint8_t byte;
	if (ReadBytes(&byte, 1) != 1) return fallback;
	return byte != 0;
}

// Decodes what it reads from a borrowed target stream.
class QXStreamReader : public QXStream {
public:
	virtual void Close() = 0;
	virtual bool Open(QXStream* target) = 0;
};

// Encodes what is written to it into a borrowed target stream.
class QXStreamWriter : public QXStream {
public:
	virtual void Close() = 0;
	virtual bool Open(QXStream* target) = 0;
};

#endif
