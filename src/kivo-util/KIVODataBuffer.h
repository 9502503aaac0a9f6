#ifndef KIVO_DATA_BUFFER_H
#define KIVO_DATA_BUFFER_H

#include "kivo-util/KIVOLazyMutex.h"
#include "qx-util/QXLeanArray.h"

#include <cstddef>
#include <cstdint>

class QXMemStream;
class QXStreamReader;
class QXStreamWriter;

// The shared, lockable byte buffer: file loads, HTTP bodies, scripts held in
// memory. A worker thread may fill it while the main thread holds it, so every
// access goes through the buffer's own mutex, and transforms hold it for their
// whole run: others see the old bytes or the new, never a mix.
class KIVODataBuffer {
public:
	// inflate modes of loading
	static constexpr int NO_INFLATE = 0;
	static constexpr int FORCE_INFLATE = 1;
	static constexpr int INFLATE_ON_EXT = 2;

	KIVODataBuffer();
	virtual ~KIVODataBuffer();

	KIVODataBuffer(const KIVODataBuffer&) = delete;
	KIVODataBuffer& operator=(const KIVODataBuffer&) = delete;

	void AssignBytes(const void* bytes, size_t size);
	// Takes the lock and lends the bytes until UnlockBytes; null and 0 when empty.
	size_t LockBytes(void** bytes, size_t* size);
	void UnlockBytes();
	void Clear();

	// Whether the file opened; a file that does not open leaves the bytes as they were.
	bool LoadFromFile(const char* fileName);
	// Whether the file opened (created or truncated, its folder made first).
	bool SaveToFile(const char* fileName);

	bool InflateBytes(int windowBits);
	bool DecodeThrough(QXStreamReader& reader);
	bool EncodeThrough(QXStreamWriter& writer);

	static bool HasCompressedExtension(const char* fileName);

	const char* TypeName() const { return "KIVODataBuffer"; }

private:
	// Replaces the bytes with a fresh block of exactly size bytes (old block freed first).
	void ReallocBytes(size_t size);
	// Replaces the bytes with everything the stream holds.
	void TakeBytes(QXMemStream& stream);

	KIVOLazyMutex mMutex;
	QXLeanArray<uint8_t> mBytes;
};

#endif
