#ifndef KIVO_STREAM_H
#define KIVO_STREAM_H

#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

class KIVOLuaProtectedStep;
class QXMemStream;
class QXStream;

// The script face of a byte stream: raw bytes, typed little-endian values,
// a small format language, cursor, length, seek, flush and copies, over
// whatever low-level stream a subclass attaches. Scripts never make one
// itself; the memory, data buffer and file streams (and later the codec and
// hash streams) derive from it and attach their own stream while open.
class KIVOStream : public virtual KIVOLuaObject {
public:
	KIVOStream();
	~KIVOStream() override;

	const char* TypeName() const override { return "KIVOStream"; }
	// Subclasses call these first from their own.
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;

	// Borrowed: the subclass that attaches a stream detaches it (null) before
	// that stream goes away.
	void SetQXStream(QXStream* stream) { mStream = stream; }
	QXStream* GetQXStream() { return mStream; }

	// Runs the step to push everything the stream holds, from offset 0, as
	// one Lua string; the cursor stays where it was. The step does not run
	// when the memory for the copy could not be had. Callers make the step
	// before the streams they hold (see KIVOLuaProtectedStep).
	static void PushWholeStream(KIVOLuaProtectedStep& step, KIVOLuaState& state, QXMemStream& stream);

protected:
	// Whether a typed value of size bytes goes in whole at the cursor. A
	// stream of fixed room says no where the value would be cut, and the
	// value writers then write none of it.
	virtual bool TakesWhole(uint32_t) { return true; }

private:
	// The value of one format token, or nil when it could not be read whole;
	// the bytes obtained.
	template <typename T>
	uint32_t ReadValue(KIVOLuaState& state);
	template <typename T>
	static int ReadValues(lua_State* L);
	template <typename T>
	static int WriteValues(lua_State* L);
	int ReadFormat(KIVOLuaState& state, const char* format, size_t length);
	int WriteFormat(KIVOLuaState& state, const char* format, size_t length);
	using FormatRun = int (KIVOStream::*)(KIVOLuaState& state, const char* format, size_t length);
	// the argument checks of readFormat and writeFormat, then the run
	static int RunFormat(lua_State* L, FormatRun run);

	static int _flush(lua_State* L);
	static int _getCursor(lua_State* L);
	static int _getLength(lua_State* L);
	static int _read(lua_State* L);
	static int _readFormat(lua_State* L);
	static int _seek(lua_State* L);
	static int _write(lua_State* L);
	static int _writeFormat(lua_State* L);
	static int _writeStream(lua_State* L);

	QXStream* mStream = nullptr;
};

#endif
