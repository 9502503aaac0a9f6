/*
 * Converts whole Lua strings between raw and encoded or compressed form, leaving the result on top
 * of the stack. Each public codec sets up a reader or writer on the C++ stack and hands it to
 * DecodeWith or EncodeWith. Those two take the input, run it through QXBlockCodec into a memory
 * stream and push what the stream holds. A false return means the input was refused and nothing
 * was pushed.
 */
#include "kivo-core/KIVOLuaState.h"

#include "qx-base/QXAssert.h"
#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/codecs/QXBlockCodec.h"
#include "qx-util/codecs/QXDeflateReader.h"
#include "qx-util/codecs/QXDeflateWriter.h"
#include "qx-util/codecs/QXHexReader.h"
#include "qx-util/codecs/QXHexWriter.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-vfs/qx_functions.h"

#include <cstdint>

namespace {

// The string at the index, when it is one the codecs can take whole.
const char* CodecInput(lua_State* L, int index, uint32_t& length) {
	// The exact type test keeps numbers out: lua_tolstring would turn one into a string in place,
	// changing the caller's stack slot.
	if (lua_type(L, index) != LUA_TSTRING) return nullptr;
	size_t size = 0;
	const char* bytes = lua_tolstring(L, index, &size);
	// Tested before the cast, since a size of 4294967296 would narrow to 0. An empty string is
	// refused too.
	if (size == 0 || size > UINT32_MAX) return nullptr;
	length = static_cast<uint32_t>(size);
	return bytes;
}

void PushStreamContents(const KIVOLuaState& state, QXMemStream& stream) {
	const uint32_t size = stream.GetLength();
	// An empty result still asks for one byte, because an allocation of zero may give null and
	// trip the assert.
	void* buffer = qx_malloc(size ? size : 1);
	QX_ASSERT(buffer);
	stream.SetCursor(0);
	const uint32_t read = stream.ReadBytes(buffer, size);
	state.Push(buffer, read);
	qx_free(buffer);
}

} // namespace

bool KIVOLuaState::DecodeWith(int index, QXStreamReader& reader) const {
	uint32_t length = 0;
	// These bytes belong to Lua and stay valid because the string remains on the stack while the
	// codec reads them.
	const char* bytes = CodecInput(mState, index, length);
	if (!bytes) return false;
	QXMemStream result;
	QXBlockCodec::Decode(bytes, length, reader, result);
	PushStreamContents(*this, result);
	return true;
}

bool KIVOLuaState::EncodeWith(int index, QXStreamWriter& writer) const {
	uint32_t length = 0;
	const char* bytes = CodecInput(mState, index, length);
	if (!bytes) return false;
	QXMemStream result;
	QXBlockCodec::Encode(bytes, length, writer, result);
	PushStreamContents(*this, result);
	return true;
}

bool KIVOLuaState::DecodeBase64(int index) const {
	QXBase64Reader reader;
	return DecodeWith(index, reader);
}

bool KIVOLuaState::EncodeBase64(int index) const {
	QXBase64Writer writer;
	return EncodeWith(index, writer);
}

bool KIVOLuaState::DecodeHex(int index) const {
	QXHexReader reader;
	return DecodeWith(index, reader);
}

bool KIVOLuaState::EncodeHex(int index) const {
	QXHexWriter writer;
	return EncodeWith(index, writer);
}

bool KIVOLuaState::DeflateString(int index, int level, int windowBits) const {
	QXDeflateWriter writer;
	writer.SetCompressionLevel(level);
	writer.SetWindowBits(windowBits);
	return EncodeWith(index, writer);
}

bool KIVOLuaState::InflateString(int index, int windowBits) const {
	QXDeflateReader reader;
	reader.SetWindowBits(windowBits);
	return DecodeWith(index, reader);
}
