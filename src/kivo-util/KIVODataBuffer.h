#ifndef KIVO_DATA_BUFFER_H
#define KIVO_DATA_BUFFER_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-util/KIVOLazyMutex.h"
#include "qx-util/containers/QXLeanArray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

class QXMemStream;
class QXStreamReader;
class QXStreamWriter;

// The shared, lockable byte buffer: file loads, HTTP bodies, scripts held in
// memory. A worker thread may fill it while the main thread holds it, so every
// access goes through the buffer's own mutex, and transforms hold it for their
// whole run: others see the old bytes or the new, never a mix.
//
// The mutex is not re-entrant: an operation asked for by the thread that
// already holds it (through LockBytes) is refused with a log line (false, or
// nothing done) instead of hanging.
class KIVODataBuffer : public virtual KIVOLuaObject {
public:
	// inflate modes of loading
	static constexpr int NO_INFLATE = 0;
	static constexpr int FORCE_INFLATE = 1;
	static constexpr int INFLATE_ON_EXT = 2;

	static constexpr int DEFAULT_LEVEL = 9;
	// raw deflate data, without a zlib or gzip header
	static constexpr int DEFAULT_WINDOW_BITS = -15;

	enum Codec {
		BASE64_DECODE,
		BASE64_ENCODE,
		HEX_DECODE,
		HEX_ENCODE,
		DEFLATE,
		INFLATE,
	};

	KIVODataBuffer();
	~KIVODataBuffer() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODataBuffer"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	bool AssignBytes(const void* bytes, size_t size);
	// Takes the lock and lends the bytes until UnlockBytes (null and 0 when
	// empty). False, with nothing lent and the lock not taken, when this
	// thread holds it already: then the caller must not unlock.
	bool LockBytes(void** bytes, size_t* size);
	void UnlockBytes();
	// A copy of the bytes, for whatever must not run inside the lock (a
	// push into Lua may collect, and a finalizer join a worker that waits
	// for this buffer); false, with a log line, as AssignBytes.
	bool CopyBytes(QXLeanArray<uint8_t>& copy);
	bool Clear();

	// Whether the file opened and was read whole; a file that does not open,
	// or holds more than a buffer can (4 GiB), leaves the bytes as they were;
	// so does a load that `stop`, asked between two reads, gives up.
	bool LoadFromFile(const char* fileName, const std::function<bool()>& stop = nullptr);
	// Whether every byte reached the file. The bytes go to a file beside it
	// that then replaces it, so a failed save leaves an earlier file whole;
	// the file keeps its mode and a link its target (QXFileTools::SaveFile).
	bool SaveToFile(const char* fileName);

	// A failed transform (input the codec refuses, corrupt or cut-short
	// deflate data, settings zlib refuses) logs, keeps the bytes and gives false.
	bool Transcode(Codec codec, int level, int windowBits);
	bool InflateBytes(int windowBits);
	// Plain runs through any reader or writer; they cannot tell bad input.
	bool DecodeThrough(QXStreamReader& reader);
	bool EncodeThrough(QXStreamWriter& writer);

	// The transform of one block of bytes into a memory stream; false as above.
	static bool TranscodeBlock(Codec codec, const void* bytes, size_t size, int level, int windowBits, QXMemStream& out);
	static bool HasCompressedExtension(const char* fileName);

private:
	class Hold;

	// The bytes come from the engine's allocator, as the streams and codecs
	// that fill them do.
	class Bytes : public QXLeanArray<uint8_t> {
	public:
		~Bytes() override { Clear(); }
		void AllocElements(uint32_t count) override;
		void FreeElements() override;
	};

	// Whether the lock was taken (false when this thread holds it already).
	bool Enter();
	void Leave();
	// Lock held. Each replaces the bytes with a fresh block of the new size,
	// had before the old block is let go: false, bytes as they were, without it.
	bool ReplaceBytes(const void* bytes, size_t size);
	bool TakeBytes(QXMemStream& stream);

	static int _base64Decode(lua_State* L);
	static int _base64Encode(lua_State* L);
	static int _hexDecode(lua_State* L);
	static int _hexEncode(lua_State* L);
	static int _deflate(lua_State* L);
	static int _inflate(lua_State* L);
	static int _toCppHeader(lua_State* L);
	static int _clear(lua_State* L);
	static int _getSize(lua_State* L);
	static int _getString(lua_State* L);
	static int _setString(lua_State* L);
	static int _load(lua_State* L);
	static int _save(lua_State* L);
	// loadAsync and saveAsync
	static int StartAsync(lua_State* L, uint32_t action);
	static int _loadAsync(lua_State* L);
	static int _saveAsync(lua_State* L);

	KIVOLazyMutex mMutex;
	// the thread inside the mutex, or no thread
	std::atomic<std::thread::id> mHolder;
	Bytes mBytes;
};

#endif
