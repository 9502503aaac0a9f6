/*
 * Gives Lua scripts raw, typed and format-driven access to the low-level stream held in mStream.
 * Each script entry point has LuaSetup check the arguments and hand back the object, then works
 * through that pointer, which may be null while nothing is attached. Values travel as their
 * in-memory bytes, and numbers reach Lua as doubles. The format calls meet in RunFormat, which
 * runs ReadFormat or WriteFormat; both take tokens from NextFormatToken and let WithFormatType
 * pick the C++ type. Calls that return values and a byte total put the total last.
 */
#include "kivo-core/KIVOStream.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "qx-util/codecs/QXBlockCodec.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/streams/QXStream.h"

#include <climits>
#include <cstdio>

namespace {

// The kinds the format language names.
enum class FormatKind { NONE, S8, U8, S16, U16, S32, U32, FLOAT, DOUBLE };

// One token of a format such as "u8,s16,f,d": its kind, or NONE for a token
// that names nothing. Characters it does not know are skipped, so "u64"
// names nothing of its own; the character after a '1' or '3' is the rest of
// the width whatever it is. Sets exhausted once nothing of the format is left.
FormatKind NextFormatToken(const char* format, size_t length, size_t& position, bool& exhausted) {
	// For "u16,f" the 'u' sets letter, the '1' sets width to 16 and steps over the '6', and the
	// comma loop stops at 'f': U16 is returned and the next call yields FLOAT.
	char letter = 0;
	uint32_t width = 0;
	FormatKind floating = FormatKind::NONE;
	while (!exhausted) {
		if (position >= length) {
			exhausted = true;
			return FormatKind::NONE;
		}
		const char c = format[position++];
		if (c == 's' || c == 'u') {
			letter = c;
			continue;
		}
		if (c == 'd' || c == 'f') {
			floating = c == 'd' ? FormatKind::DOUBLE : FormatKind::FLOAT;
		} else if (c == '8') {
			width = 8;
		} else if (c == '1' || c == '3') {
			width = c == '1' ? 16 : 32;
			// The test keeps position from passing length when the format ends right after the
			// digit: "s1" still gives S16.
			if (position < length) ++position;
		} else {
			// Commas are skipped here as well, so in "u8,x,s16" the x gives no token and the
			// second call returns S16.
			continue;
		}
		break;
	}
	while (position < length && format[position] == ',') ++position;
	// The last real token is returned with exhausted already set, so callers use the kind before
	// they test the flag again. Commas at the end are eaten first, which is why "u8," is one token
	// and not two.
	if (position >= length) exhausted = true;

	if (floating != FormatKind::NONE) return floating;
	// Without a letter the width is signed, so "16" gives S16.
	const bool isUnsigned = letter == 'u';
	switch (width) {
		case 8: return isUnsigned ? FormatKind::U8 : FormatKind::S8;
		case 16: return isUnsigned ? FormatKind::U16 : FormatKind::S16;
		case 32: return isUnsigned ? FormatKind::U32 : FormatKind::S32;
		default: return FormatKind::NONE;
	}
}

// Calls action.template operator()<T>() for the C++ type of the kind.
template <typename ACTION>
auto WithFormatType(FormatKind kind, ACTION&& action) {
	// The argument is a zero value that only carries its type. The action must return one type for
	// all kinds, since auto deduces a single one. NONE would fall into the double case, so callers
	// stop on it beforehand.
	switch (kind) {
		case FormatKind::S8: return action(int8_t());
		case FormatKind::U8: return action(uint8_t());
		case FormatKind::S16: return action(int16_t());
		case FormatKind::U16: return action(uint16_t());
		case FormatKind::S32: return action(int32_t());
		case FormatKind::U32: return action(uint32_t());
		case FormatKind::FLOAT: return action(float());
		default: return action(double());
	}
}

// Room for count more results; a count the Lua stack cannot hold is refused
// with a log line rather than stopping the process.
bool RoomForResults(lua_State* L, uint64_t count) {
	if (count < INT_MAX && lua_checkstack(L, static_cast<int>(count))) return true;
	KIVOLogPrintf("KIVOStream: %llu results do not fit on the script stack\n", static_cast<unsigned long long>(count));
	return false;
}

// Reads of up to this many bytes use a buffer on the C stack.
const uint32_t kStackReadSize = 1024;

} // namespace

KIVOStream::KIVOStream() {
	// Links KIVOLuaObject to this class's type record; CastTo finds only bases that are linked
	// this way.
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOStream::~KIVOStream() {
}

void KIVOStream::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "SEEK_SET", static_cast<int32_t>(SEEK_SET));
	state.SetField(-1, "SEEK_CUR", static_cast<int32_t>(SEEK_CUR));
	state.SetField(-1, "SEEK_END", static_cast<int32_t>(SEEK_END));
}

void KIVOStream::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"flush", _flush},
		{"getCursor", _getCursor},
		{"getLength", _getLength},
		{"read", _read},
		{"read8", ReadValues<int8_t>},
		{"readU8", ReadValues<uint8_t>},
		{"read16", ReadValues<int16_t>},
		{"readU16", ReadValues<uint16_t>},
		{"read32", ReadValues<int32_t>},
		{"readU32", ReadValues<uint32_t>},
		{"readFloat", ReadValues<float>},
		{"readDouble", ReadValues<double>},
		{"readFormat", _readFormat},
		{"seek", _seek},
		{"write", _write},
		{"write8", WriteValues<int8_t>},
		{"writeU8", WriteValues<uint8_t>},
		{"write16", WriteValues<int16_t>},
		{"writeU16", WriteValues<uint16_t>},
		{"write32", WriteValues<int32_t>},
		{"writeU32", WriteValues<uint32_t>},
		{"writeFloat", WriteValues<float>},
		{"writeDouble", WriteValues<double>},
		{"writeFormat", _writeFormat},
		{"writeStream", _writeStream},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOStream::PushWholeStream(KIVOLuaProtectedStep& step, KIVOLuaState& state, QXMemStream& stream) {
	const uint32_t cursor = stream.GetCursor();
	QXLeanArray<uint8_t> bytes;
	const bool copied = QXBlockCodec::CopyOut(stream, bytes);
	// Restored before the copy is judged, so a failed copy leaves the cursor in place too.
	stream.SetCursor(cursor);
	if (!copied) return;
	step.Run([&state, &bytes] {
		state.Push(bytes.Size() ? static_cast<const void*>(bytes.Data()) : "", bytes.Size());
		return 1;
	});
}

template <typename T>
uint32_t KIVOStream::ReadValue(KIVOLuaState& state) {
	T value;
	const uint32_t read = mStream ? mStream->ReadBytes(&value, sizeof(T)) : 0;
	// value is uninitialised until all its bytes have arrived, so a short read, or no stream at
	// all, pushes nil instead.
	if (read == sizeof(T)) {
		state.Push(static_cast<double>(value));
	} else {
		state.Push();
	}
	return read;
}

template <typename T>
int KIVOStream::ReadValues(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "U");
	if (!self) return 0;
	const uint32_t count = state.ReadValue<uint32_t>(2, 1);
	// One slot more than count, for the total. The sum is made in 64 bits because 4294967295 + 1
	// would wrap to 0 in 32 and pass the check.
	if (!RoomForResults(L, uint64_t(count) + 1)) return 0;

	uint32_t total = 0;
	uint32_t pushed = 0;
	// the bytes of a value cut short are consumed and counted; every value
	// from there on is nil
	while (pushed < count && self->mStream) {
		T value;
		const uint32_t read = self->mStream->ReadBytes(&value, sizeof(T));
		total += read;
		if (read < sizeof(T)) break;
		state.Push(static_cast<double>(value));
		++pushed;
	}
	// Pads with nil so the total is always result count + 1. read16(3) with 5 bytes left gives two
	// numbers, a nil and the total 5.
	for (; pushed < count; ++pushed) state.Push();
	state.Push(total);
	return static_cast<int>(count) + 1;
}

template <typename T>
int KIVOStream::WriteValues(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "U");
	if (!self) return 0;
	uint32_t total = 0;
	const int top = state.TopIndex();
	for (int index = 2; self->mStream && index <= top; ++index) {
		// Asked before each value, as the cursor has moved since the last one. A refusal ends the
		// loop, and values already written stay written and counted.
		if (!self->TakesWhole(sizeof(T))) break;
		const T value = state.ReadValue<T>(index, 0);
		const uint32_t written = self->mStream->WriteBytes(&value, sizeof(T));
		total += written;
		if (written < sizeof(T)) break;
	}
	state.Push(total);
	return 1;
}

int KIVOStream::ReadFormat(KIVOLuaState& state, const char* format, size_t length) {
	int results = 0;
	uint32_t total = 0;
	size_t position = 0;
	bool exhausted = false;
	while (!exhausted) {
		const FormatKind kind = NextFormatToken(format, length, position, exhausted);
		if (kind == FormatKind::NONE) break;
		// room for this value and the total after it
		if (!RoomForResults(state, 2)) break;
		// A value cut short does not end this loop, unlike ReadValues: "u32,u8" on 3 remaining
		// bytes gives nil, nil and 3.
		total += WithFormatType(kind, [&](auto type) { return ReadValue<decltype(type)>(state); });
		++results;
	}
	state.Push(total);
	return results + 1;
}

int KIVOStream::WriteFormat(KIVOLuaState& state, const char* format, size_t length) {
	uint32_t total = 0;
	size_t position = 0;
	bool exhausted = false;
	for (int index = 3; mStream && !exhausted; ++index) {
		const FormatKind kind = NextFormatToken(format, length, position, exhausted);
		if (kind == FormatKind::NONE) break;
		const uint32_t before = mStream->GetCursor();
		const bool whole = WithFormatType(kind, [&](auto type) {
			using T = decltype(type);
			if (!TakesWhole(sizeof(T))) return false;
			mStream->Write<T>(state.ReadValue<T>(index, 0));
			return mStream->GetCursor() - before == sizeof(T);
		});
		// The cursor's movement is the byte count, so it covers a value that went in partly and is
		// 0 for one TakesWhole refused.
		total += mStream->GetCursor() - before;
		if (!whole) break;
	}
	state.Push(total);
	return 1;
}

int KIVOStream::RunFormat(lua_State* L, FormatRun run) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "US");
	if (!self) return 0;
	size_t length = 0;
	// The bytes belong to the Lua string, which stays at index 2 during the run and so keeps the
	// pointer valid. The length comes from Lua, so zero bytes do not end the format.
	const char* format = lua_tolstring(L, 2, &length);
	if (!format) return 0;
	return (self->*run)(state, format, length);
}

int KIVOStream::_flush(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "U");
	if (self && self->mStream) self->mStream->Flush();
	return 0;
}

int KIVOStream::_getCursor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "U");
	if (!self || !self->mStream) return 0;
	state.Push(self->mStream->GetCursor());
	return 1;
}

int KIVOStream::_getLength(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "U");
	if (!self || !self->mStream) return 0;
	state.Push(self->mStream->GetLength());
	return 1;
}

int KIVOStream::_read(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "U");
	if (!self) return 0;
	QXStream* stream = self->mStream;
	// The default is the full length, not what is left after the cursor; the read stops early at
	// the end of the data.
	const uint32_t size = stream ? state.ReadValue<uint32_t>(2, stream->GetLength()) : 0;
	if (size == 0) {
		state.Push();
		state.Push(0u);
		return 2;
	}

	uint32_t total = 0;
	if (size <= kStackReadSize) {
		char buffer[kStackReadSize];
		total = stream->ReadBytes(buffer, size);
		if (total) state.Push(buffer, total);
	} else {
		// A size from a script is only an upper bound: the bytes are gathered
		// a block at a time, so a huge size never becomes a huge allocation.
		state.Reserve(LUA_MINSTACK);
		// The buffer may keep finished pieces on the Lua stack, so nothing else is pushed until
		// luaL_pushresult has joined them.
		luaL_Buffer gathered;
		luaL_buffinit(L, &gathered);
		while (total < size) {
			const uint32_t wanted = size - total < LUAL_BUFFERSIZE ? size - total : LUAL_BUFFERSIZE;
			const uint32_t read = stream->ReadBytes(luaL_prepbuffer(&gathered), wanted);
			luaL_addsize(&gathered, read);
			total += read;
			if (read < wanted) break;
		}
		luaL_pushresult(&gathered);
		// luaL_pushresult leaves an empty string when nothing was read; it is popped so that nil
		// takes its place below.
		if (total == 0) lua_pop(L, 1);
	}
	if (total == 0) state.Push();
	state.Push(total);
	return 2;
}

int KIVOStream::_readFormat(lua_State* L) {
	return RunFormat(L, &KIVOStream::ReadFormat);
}

int KIVOStream::_seek(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "U");
	if (!self || !self->mStream) return 0;
	// both as unsigned: a negative offset counts as 0, so a stream is never
	// moved backwards from its cursor or its end
	const uint32_t offset = state.ReadValue<uint32_t>(2, 0);
	// one too large to count would be held as 0xFFFFFFFF, a step back by one
	// from the cursor or the end
	if (offset == QXStream::UNKNOWN_LENGTH) {
		KIVOLogPrintf("KIVOStream: a seek to %.17g is refused: a stream counts positions up to %u\n", lua_tonumber(L, 2),
			QXStream::UNKNOWN_LENGTH - 1);
		return 0;
	}
	const uint32_t origin = state.ReadValue<uint32_t>(3, SEEK_SET);
	// Any origin above SEEK_END is passed as -1, so a large value is never narrowed into a
	// valid-looking int.
	self->mStream->Seek(offset, origin <= SEEK_END ? static_cast<int>(origin) : -1);
	return 0;
}

int KIVOStream::_write(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "US");
	if (!self || !self->mStream) return 0;
	size_t length = 0;
	const char* bytes = lua_tolstring(L, 2, &length);
	if (!bytes) return 0;
	const uint32_t available = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
	uint32_t size = state.ReadValue<uint32_t>(3, available);
	// The size argument can only shorten the write: for "abc" a size of 2 writes 2 bytes and a
	// size of 10 writes 3.
	if (size > available) size = available;
	state.Push(self->mStream->WriteBytes(bytes, size));
	return 1;
}

int KIVOStream::_writeFormat(lua_State* L) {
	return RunFormat(L, &KIVOStream::WriteFormat);
}

int KIVOStream::_writeStream(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStream* self = KIVOLogMgr::LuaSetup<KIVOStream>(state, "UU");
	if (!self) return 0;
	KIVOStream* source = state.GetLuaObject<KIVOStream>(2, true);
	uint32_t total = 0;
	if (source && source->mStream && self->mStream) {
		if (state.HasNumberAt(3)) {
			const uint32_t size = state.ReadValue<uint32_t>(3, 0);
			// An explicit 0 copies nothing; only a missing size means a copy without a limit.
			if (size) total = self->mStream->WriteStream(*source->mStream, size);
		} else {
			total = self->mStream->WriteStream(*source->mStream);
		}
	}
	state.Push(total);
	return 1;
}
