#ifndef KIVO_DATA_BUFFER_STREAM_H
#define KIVO_DATA_BUFFER_STREAM_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-util/KIVODataBuffer.h"
#include "kivo-core/KIVOStream.h"
#include "qx-util/QXByteStream.h"

// Stream access to the bytes of a data buffer: reads walk them, writes
// overwrite them in place and never grow the buffer. While open the stream
// holds the buffer's lock and keeps the buffer alive; the buffer's own
// methods, called on this thread meanwhile, are refused instead of waiting
// for a lock that this thread itself holds.
class KIVODataBufferStream : public virtual KIVOStream {
public:
	KIVODataBufferStream();
	~KIVODataBufferStream() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVODataBufferStream"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Closes any buffer open before; false without a buffer, or when this
	// thread holds the buffer's lock already (another stream has it open).
	bool Open(KIVODataBuffer* buffer);
	void Close();

private:
	static int _close(lua_State* L);
	static int _open(lua_State* L);

	QXByteStream mByteStream;
	KIVOLuaSharedPtr<KIVODataBuffer> mBuffer;
};

#endif
