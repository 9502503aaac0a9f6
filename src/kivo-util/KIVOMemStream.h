#ifndef KIVO_MEM_STREAM_H
#define KIVO_MEM_STREAM_H

#include "kivo-core/KIVOStream.h"
#include "qx-util/streams/QXMemStream.h"

#include <cstdint>

// A growable in-memory stream for scripts: open it, write and read through
// the stream methods, take the whole contents with getString.
class KIVOMemStream : public virtual KIVOStream {
public:
	KIVOMemStream();
	~KIVOMemStream() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOMemStream"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// A head start for writing, not a size: writes grow the stream past it.
	static constexpr uint32_t kMaxReserve = 1u << 26;
	// The chunk size a script asks for is held to these bounds, which no
	// script can see: a chunk of a few bytes costs more in its allocation and
	// its table slot than it holds (1-byte chunks made the reserve's cap cost
	// 40 times its bytes), and a chunk of gigabytes is taken whole by the
	// first byte written. So the count of chunks stays at most one for every
	// kMinChunkSize bytes held.
	static constexpr uint32_t kMinChunkSize = 256;
	static constexpr uint32_t kMaxChunkSize = 1u << 20;

	// Closes first (the contents go), then opens; false for a chunk size of 0,
	// which leaves the stream closed, and for a reserve past kMaxReserve,
	// which changes nothing (logged).
	bool Open(uint32_t reserve, uint32_t chunkSize);
	void Close();

private:
	static int _close(lua_State* L);
	static int _getString(lua_State* L);
	static int _open(lua_State* L);

	QXMemStream mMemStream;
};

#endif
