/*
 * Keeps a block of bytes that scripts and background tasks can share, and loads, saves and
 * transforms it. Work on the bytes happens between Enter and Leave, through a scoped Hold or
 * through the LockBytes and UnlockBytes pair; a thread that already holds the buffer is refused,
 * not blocked. New contents are built in a separate block or stream and put in place afterwards,
 * so a refused transform leaves the old bytes. The script functions at the end are thin: the
 * codecs meet in RunScriptCodec and TranscodeBlock, and the asynchronous calls in StartAsync.
 */
#include "kivo-util/KIVODataBuffer.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaInterrupt.h"
#include "kivo-core/KIVOLuaProtectedStep.h"
#include "kivo-util/KIVODataIOTask.h"
#include "kivo-core/KIVOStream.h"
#include "qx-util/streams/QXBase64Reader.h"
#include "qx-util/streams/QXBase64Writer.h"
#include "qx-util/codecs/QXBlockCodec.h"
#include "qx-util/streams/QXDataDump.h"
#include "qx-util/codecs/QXDeflateWriter.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-util/codecs/QXHexReader.h"
#include "qx-util/codecs/QXHexWriter.h"
#include "qx-util/streams/QXMemStream.h"
#include "qx-util/streams/STLString.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

// Holds the buffer's mutex for one scope, unless this thread holds it already.
class KIVODataBuffer::Hold {
public:
	// Test the Hold before touching the bytes: it is false when Enter refused.
	explicit Hold(KIVODataBuffer& buffer) : mBuffer(buffer), mHeld(buffer.Enter()) {}
	// A refused Hold must not leave, or it would release the lock that an outer scope on this
	// thread still counts on.
	~Hold() {
		if (mHeld) mBuffer.Leave();
	}
	// A copy would call Leave a second time for one Enter.
	Hold(const Hold&) = delete;
	Hold& operator=(const Hold&) = delete;

	explicit operator bool() const { return mHeld; }

private:
	KIVODataBuffer& mBuffer;
	bool mHeld;
};

namespace {

const uint32_t kDefaultHeaderColumns = 12;
// a load reads this much between two looks at whether it is still wanted
const uint32_t kLoadChunkBytes = 4 << 20;

// Returns false so that a caller can log and fail in one statement.
bool Refuse(const char* why) {
	KIVOLogPrintf("KIVODataBuffer: %s\n", why);
	return false;
}

bool IsBase64Character(uint8_t c) {
	return isalnum(c) || c == '+' || c == '/';
}

// Text the base64 reader decodes whole: alphabet characters in blocks of
// four, the last block possibly short or padded with one or two '='. The
// reader itself takes any character as a digit and stops at the first
// padding, so anything else would decode to bytes that were never encoded.
bool IsBase64Text(const uint8_t* text, uint32_t size) {
	// One character left over carries 6 bits, too few for a byte, so lengths such as 5 are
	// refused. Unpadded remainders of 2 or 3 are accepted, and so is empty text.
	if (size % 4 == 1) return false;
	for (uint32_t i = 0; i < size; ++i) {
		if (IsBase64Character(text[i])) continue;
		// Padding needs a length that is a multiple of four and may start only in the last two
		// places: "QQ==" passes with i at 2, while "Q===" fails at i = 1 because 1 + 2 is less
		// than 4. The loop below then wants nothing but '=' to the end.
		if (text[i] != '=' || size % 4 != 0 || i + 2 < size || i % 4 < 2) return false;
		for (uint32_t j = i; j < size; ++j) {
			if (text[j] != '=') return false;
		}
		return true;
	}
	return true;
}

// Two digits a byte; the reader would take any other character as a digit.
bool IsHexText(const uint8_t* text, uint32_t size) {
	if (size % 2) return false;
	for (uint32_t i = 0; i < size; ++i) {
		if (!isxdigit(text[i])) return false;
	}
	return true;
}

// One function serves as class function and as method: a string gives a
// new string, a data buffer is transformed in place.
int RunScriptCodec(lua_State* L, KIVODataBuffer::Codec codec) {
	KIVOLuaState state(L);
	int level = KIVODataBuffer::DEFAULT_LEVEL;
	int windowBits = KIVODataBuffer::DEFAULT_WINDOW_BITS;
	// Deflate takes its level at 2 and window bits at 3, inflate its window bits at 2. That is why
	// these two cannot also take new text at 2, as the other codecs do below.
	if (codec == KIVODataBuffer::DEFLATE) {
		level = state.ReadValue<int32_t>(2, level);
		windowBits = state.ReadValue<int32_t>(3, windowBits);
	} else if (codec == KIVODataBuffer::INFLATE) {
		windowBits = state.ReadValue<int32_t>(2, windowBits);
	}

	if (state.HasTypeAt(1, LUA_TSTRING)) {
		size_t size = 0;
		const char* bytes = lua_tolstring(L, 1, &size);
		// An empty string gives no results, not an empty string.
		if (size == 0) return 0;
		KIVOLuaProtectedStep step(L);
		{
			// The inner braces end the life of result before step.Return() runs, so its memory is
			// freed by the time control goes back to Lua.
			QXMemStream result;
			if (KIVODataBuffer::TranscodeBlock(codec, bytes, size, level, windowBits, result)) {
				KIVOStream::PushWholeStream(step, state, result);
			}
		}
		return step.Return();
	}

	KIVODataBuffer* buffer = state.GetLuaObject<KIVODataBuffer>(1, true);
	if (!buffer) return 0;
	const bool takesText = codec != KIVODataBuffer::DEFLATE && codec != KIVODataBuffer::INFLATE;
	// With a string at 2 the buffer first takes that text as its contents and then transforms it.
	// If the transform is refused, the untransformed text stays in the buffer.
	if (takesText && state.HasTypeAt(2, LUA_TSTRING)) {
		size_t size = 0;
		const char* bytes = lua_tolstring(L, 2, &size);
		if (!buffer->AssignBytes(bytes, size)) return 0;
	}
	buffer->Transcode(codec, level, windowBits);
	return 0;
}

} // namespace

KIVODataBuffer::KIVODataBuffer() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVODataBuffer::~KIVODataBuffer() {
	Hold hold(*this);
	mBytes.Clear();
}

KIVOLuaClass* KIVODataBuffer::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVODataBuffer>::Get();
}

void KIVODataBuffer::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVODataBuffer>::Get()->FinishRegistration();
}

void KIVODataBuffer::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "NO_INFLATE", NO_INFLATE);
	state.SetField(-1, "FORCE_INFLATE", FORCE_INFLATE);
	state.SetField(-1, "INFLATE_ON_EXT", INFLATE_ON_EXT);

	const luaL_Reg functions[] = {
		{"base64Decode", _base64Decode},
		{"base64Encode", _base64Encode},
		{"deflate", _deflate},
		{"hexDecode", _hexDecode},
		{"hexEncode", _hexEncode},
		{"inflate", _inflate},
		{"toCppHeader", _toCppHeader},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVODataBuffer::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"base64Decode", _base64Decode},
		{"base64Encode", _base64Encode},
		{"clear", _clear},
		{"deflate", _deflate},
		{"getSize", _getSize},
		{"getString", _getString},
		{"hexDecode", _hexDecode},
		{"hexEncode", _hexEncode},
		{"inflate", _inflate},
		{"load", _load},
		{"loadAsync", _loadAsync},
		{"save", _save},
		{"saveAsync", _saveAsync},
		{"setString", _setString},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVODataBuffer::Enter() {
	// A thread stores only its own id here, so a match means this very thread is inside and the
	// check needs no mutex. Another thread's id, even one just going stale, simply leads on to the
	// wait below.
	if (mHolder.load() == std::this_thread::get_id()) {
		return Refuse("this thread holds the buffer's bytes already; unlock them first");
	}
	mMutex.Enter();
	mHolder.store(std::this_thread::get_id());
	return true;
}

void KIVODataBuffer::Leave() {
	// The holder is cleared while the mutex is still held. Cleared after, it could wipe out the id
	// that the next thread had just stored, and that thread's UnlockBytes would then do nothing.
	mHolder.store(std::thread::id());
	mMutex.Leave();
}

// Paired with FreeElements: memory from qx_malloc has to go back through qx_free.
void KIVODataBuffer::Bytes::AllocElements(uint32_t count) {
	mData = static_cast<uint8_t*>(qx_malloc(count));
}

void KIVODataBuffer::Bytes::FreeElements() {
	qx_free(mData);
}

// The caller must hold the buffer. The copy is complete before the swap, so when memory runs out
// the old bytes are still there.
bool KIVODataBuffer::ReplaceBytes(const void* bytes, size_t size) {
	// sizes are 32-bit throughout the streams; refuse what would not fit
	if (size > UINT32_MAX) return Refuse("more bytes than a buffer holds");
	Bytes replacement;
	if (!replacement.Init(static_cast<uint32_t>(size))) return Refuse("no memory for the bytes");
	// memcpy may not be given a null pointer, even for zero bytes.
	if (size) memcpy(replacement.Data(), bytes, size);
	mBytes.Swap(replacement);
	return true;
}

// Also needs the buffer held by the caller, as it writes mBytes.
bool KIVODataBuffer::TakeBytes(QXMemStream& stream) {
	if (QXBlockCodec::CopyOut(stream, mBytes)) return true;
	return Refuse("no memory for the transformed bytes");
}

bool KIVODataBuffer::AssignBytes(const void* bytes, size_t size) {
	Hold hold(*this);
	return hold && ReplaceBytes(bytes, size);
}

bool KIVODataBuffer::LockBytes(void** bytes, size_t* size) {
	// Both results are cleared first, so a caller that is refused sees null and 0. Either pointer
	// may be null when that value is not wanted.
	if (bytes) *bytes = nullptr;
	if (size) *size = 0;
	// On success the mutex stays held after the return. The same thread must call UnlockBytes, and
	// should not use the pointer after that, since another thread may then replace the bytes.
	if (!Enter()) return false;
	if (bytes) *bytes = mBytes.Data();
	if (size) *size = mBytes.Size();
	return true;
}

void KIVODataBuffer::UnlockBytes() {
	// unlocking a mutex this thread does not hold is undefined
	if (mHolder.load() != std::this_thread::get_id()) return;
	Leave();
}

// The copy belongs to the caller and stays as it is when the buffer changes later; no lock is
// needed to read it.
bool KIVODataBuffer::CopyBytes(QXLeanArray<uint8_t>& copy) {
	Hold hold(*this);
	if (!hold) return false;
	if (!copy.Init(mBytes.Size())) return Refuse("no memory for a copy of the bytes");
	if (mBytes.Size()) memcpy(copy.Data(), mBytes.Data(), mBytes.Size());
	return true;
}

bool KIVODataBuffer::Clear() {
	Hold hold(*this);
	if (!hold) return false;
	mBytes.Clear();
	return true;
}

// Three ways to end: a full read swaps in the new bytes and returns true, a stop returns false
// with the old bytes kept, and a short read returns false with the part that was read as the new
// contents. An empty file counts as a full read.
bool KIVODataBuffer::LoadFromFile(const char* fileName, const std::function<bool()>& stop) {
	QXFileStream in;
	if (!in.Open(fileName, QXFileStream::READ)) return false;
	// the stream knows no 32-bit length for a file past 4 GiB
	const uint32_t length = in.GetLength();
	if (length == QXStream::UNKNOWN_LENGTH) return Refuse("the file holds more bytes than a buffer can");

	// Held for the whole read, so other threads that want the bytes wait until the load ends or is
	// stopped.
	Hold hold(*this);
	if (!hold) return false;
	Bytes loaded;
	if (!loaded.Init(length)) return Refuse("no memory for the file's bytes");
	uint32_t read = 0;
	while (read < length) {
		// Asked before each chunk: a 10 MiB file is read as 4, 4 and 2 MiB, with three chances to
		// stop. An empty function means the load cannot be stopped.
		if (stop && stop()) return false;
		const uint32_t chunk = std::min(length - read, kLoadChunkBytes);
		const uint32_t got = in.ReadBytes(loaded.Data() + read, chunk);
		read += got;
		if (got < chunk) break;
	}
	if (read == length) {
		mBytes.Swap(loaded);
		return true;
	}
	// Fewer bytes than the file system promised (a file cut short since it
	// was opened, a folder): a failed load, and no bytes lent that nobody wrote.
	ReplaceBytes(loaded.Data(), read);
	return false;
}

bool KIVODataBuffer::SaveToFile(const char* fileName) {
	// Cleared so that the errno _save logs after a failure is not left over from an earlier call.
	errno = 0;
	if (!fileName || !*fileName) return false;
	Hold hold(*this);
	if (!hold) return false;
	return QXFileTools::SaveFile(fileName, [this](QXStream& out) {
		const uint32_t size = mBytes.Size();
		// An empty buffer has nothing to write and counts as written.
		return size == 0 || out.WriteBytes(mBytes.Data(), size) == size;
	});
}

bool KIVODataBuffer::Transcode(Codec codec, int level, int windowBits) {
	Hold hold(*this);
	if (!hold) return false;
	// The output goes to a stream of its own because the codec reads mBytes while it writes;
	// mBytes changes only in TakeBytes, after the codec has succeeded.
	QXMemStream result;
	if (!TranscodeBlock(codec, mBytes.Data(), mBytes.Size(), level, windowBits, result)) return false;
	return TakeBytes(result);
}

bool KIVODataBuffer::InflateBytes(int windowBits) {
	// Inflating ignores the level, so the default only fills the place.
	return Transcode(INFLATE, DEFAULT_LEVEL, windowBits);
}

bool KIVODataBuffer::DecodeThrough(QXStreamReader& reader) {
	Hold hold(*this);
	if (!hold) return false;
	QXMemStream decoded;
	QXBlockCodec::Decode(mBytes.Data(), mBytes.Size(), reader, decoded);
	return TakeBytes(decoded);
}

bool KIVODataBuffer::EncodeThrough(QXStreamWriter& writer) {
	Hold hold(*this);
	if (!hold) return false;
	QXMemStream encoded;
	QXBlockCodec::Encode(mBytes.Data(), mBytes.Size(), writer, encoded);
	return TakeBytes(encoded);
}

// Touches no buffer and takes no lock: RunScriptCodec calls it straight on a Lua string, and
// Transcode calls it while holding the buffer. Text is checked before a decoder sees it, since the
// readers do not reject foreign characters themselves. On false, out should not be used.
bool KIVODataBuffer::TranscodeBlock(Codec codec, const void* bytes, size_t size, int level, int windowBits, QXMemStream& out) {
	if (size > UINT32_MAX) return Refuse("more bytes than a buffer holds");
	const uint32_t length = static_cast<uint32_t>(size);
	const uint8_t* text = static_cast<const uint8_t*>(bytes);
	switch (codec) {
		case BASE64_DECODE: {
			if (!IsBase64Text(text, length)) return Refuse("the bytes are not base64 text");
			QXBase64Reader reader;
			return QXBlockCodec::Decode(bytes, length, reader, out);
		}
		case BASE64_ENCODE: {
			QXBase64Writer writer;
			return QXBlockCodec::Encode(bytes, length, writer, out);
		}
		case HEX_DECODE: {
			if (!IsHexText(text, length)) return Refuse("the bytes are not hexadecimal text");
			QXHexReader reader;
			return QXBlockCodec::Decode(bytes, length, reader, out);
		}
		case HEX_ENCODE: {
			QXHexWriter writer;
			return QXBlockCodec::Encode(bytes, length, writer, out);
		}
		case DEFLATE: {
			QXDeflateWriter writer;
			writer.SetCompressionLevel(level);
			writer.SetWindowBits(windowBits);
			if (!QXBlockCodec::Encode(bytes, length, writer, out)) return Refuse("zlib refused the level or window bits");
			return true;
		}
		case INFLATE: {
			// one message: this one says what the reader would, and more
			if (!QXBlockCodec::Inflate(bytes, length, windowBits, out, false)) {
				return Refuse("the bytes are not whole deflate data for these window bits");
			}
			return true;
		}
	}
	return false;
}

// Compares the last four characters in lower case, and for ".gz" the last three of those. "A.GZ"
// gives the tail "a.gz" and matches from its second character; a bare ".gz" is shorter than four
// and does not count.
bool KIVODataBuffer::HasCompressedExtension(const char* fileName) {
	if (!fileName) return false;
	const size_t length = strlen(fileName);
	if (length < 4) return false;

	char tail[5];
	for (size_t i = 0; i < 4; ++i) {
		// tolower is defined only for values of unsigned char and EOF, so a negative char has to
		// be cast first.
		tail[i] = static_cast<char>(tolower(static_cast<unsigned char>(fileName[length - 4 + i])));
	}
	tail[4] = 0;
	return strcmp(tail, ".zip") == 0 || strcmp(tail + 1, ".gz") == 0;
}

// This and the five functions after it are registered both on the class and on its objects;
// RunScriptCodec tells the two uses apart by the type of argument 1.
int KIVODataBuffer::_base64Decode(lua_State* L) {
	return RunScriptCodec(L, BASE64_DECODE);
}

int KIVODataBuffer::_base64Encode(lua_State* L) {
	return RunScriptCodec(L, BASE64_ENCODE);
}

int KIVODataBuffer::_hexDecode(lua_State* L) {
	return RunScriptCodec(L, HEX_DECODE);
}

int KIVODataBuffer::_hexEncode(lua_State* L) {
	return RunScriptCodec(L, HEX_ENCODE);
}

int KIVODataBuffer::_deflate(lua_State* L) {
	return RunScriptCodec(L, DEFLATE);
}

int KIVODataBuffer::_inflate(lua_State* L) {
	return RunScriptCodec(L, INFLATE);
}

int KIVODataBuffer::_toCppHeader(lua_State* L) {
	KIVOLuaState state(L);
	const char* name = state.ReadValue<const char*>(2, "");
	const uint32_t columns = state.ReadValue<uint32_t>(3, kDefaultHeaderColumns);
	if (!*name) return 0;
	// A null buffer from here on means that argument 1 is a string; the next line has turned away
	// everything else.
	KIVODataBuffer* buffer = state.HasTypeAt(1, LUA_TSTRING) ? nullptr : state.GetLuaObject<KIVODataBuffer>(1, true);
	if (!buffer && !state.HasTypeAt(1, LUA_TSTRING)) return 0;

	KIVOLuaProtectedStep step(L);
	{
		QXMemStream header;
		if (!buffer) {
			size_t size = 0;
			const char* bytes = lua_tolstring(L, 1, &size);
			if (size > UINT32_MAX) return 0;
			QXDataDump::ToCppHeader(header, name, bytes, static_cast<uint32_t>(size), columns);
		} else {
			void* bytes = nullptr;
			size_t size = 0;
			if (!buffer->LockBytes(&bytes, &size)) return 0;
			QXDataDump::ToCppHeader(header, name, bytes, static_cast<uint32_t>(size), columns);
			// The header text is complete by now, so the buffer is unlocked before any Lua work
			// starts. A Lua error while pushing then cannot leave it locked.
			buffer->UnlockBytes();
		}
		KIVOStream::PushWholeStream(step, state, header);
	}
	return step.Return();
}

int KIVODataBuffer::_clear(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBuffer* self = KIVOLogMgr::LuaSetup<KIVODataBuffer>(state, "U");
	if (self) self->Clear();
	return 0;
}

int KIVODataBuffer::_getSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBuffer* self = KIVOLogMgr::LuaSetup<KIVODataBuffer>(state, "U");
	size_t size = 0;
	// The size is copied out under the lock, so the buffer can be released before the push.
	if (!self || !self->LockBytes(nullptr, &size)) return 0;
	self->UnlockBytes();
	state.Push(static_cast<uint64_t>(size));
	return 1;
}

int KIVODataBuffer::_getString(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBuffer* self = KIVOLogMgr::LuaSetup<KIVODataBuffer>(state, "U");
	if (!self) return 0;
	// the copy is pushed protected (see KIVOLuaProtectedStep)
	KIVOLuaProtectedStep step(L);
	{
		QXLeanArray<uint8_t> bytes;
		// Pushing from a copy keeps the buffer unlocked while Lua allocates the string. If the
		// copy fails, the step has run nothing.
		if (self->CopyBytes(bytes)) step.Run([&state, &bytes] {
			// An empty array may have no data pointer, so an empty string stands in for it.
			state.Push(bytes.Size() ? static_cast<const void*>(bytes.Data()) : "", bytes.Size());
			return 1;
		});
	}
	return step.Return();
}

int KIVODataBuffer::_setString(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBuffer* self = KIVOLogMgr::LuaSetup<KIVODataBuffer>(state, "US");
	if (!self) return 0;
	size_t size = 0;
	// Taken with its length, so zero bytes inside the string are kept.
	const char* bytes = lua_tolstring(L, 2, &size);
	if (bytes) self->AssignBytes(bytes, size);
	return 0;
}

int KIVODataBuffer::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBuffer* self = KIVOLogMgr::LuaSetup<KIVODataBuffer>(state, "US");
	if (!self) return 0;
	const char* fileName = state.ReadValue<const char*>(2, "");
	const int32_t mode = state.ReadValue<int32_t>(3, NO_INFLATE);
	const int32_t windowBits = state.ReadValue<int32_t>(4, DEFAULT_WINDOW_BITS);

	// a stop asked of the script ends a long load between two reads, so
	// the script hears it in time
	bool result = self->LoadFromFile(fileName, [] { return KIVOLuaInterrupt::Pending(); });
	// NO_INFLATE never inflates, FORCE_INFLATE does so whatever the name, and any other mode goes
	// by the extension. When the load works but inflating fails, the result is false and the
	// buffer keeps the compressed bytes.
	if (result && mode != NO_INFLATE && (mode == FORCE_INFLATE || HasCompressedExtension(fileName))) {
		result = self->InflateBytes(windowBits);
	}
	state.Push(result);
	return 1;
}

int KIVODataBuffer::_save(lua_State* L) {
	KIVOLuaState state(L);
	KIVODataBuffer* self = KIVOLogMgr::LuaSetup<KIVODataBuffer>(state, "US");
	if (!self) return 0;
	const char* fileName = state.ReadValue<const char*>(2, "");
	const bool saved = self->SaveToFile(fileName);
	// errno is read straight after the save, before another call can change it.
	if (!saved) KIVOLogSaveFailure("KIVODataBuffer", fileName, errno);
	state.Push(saved);
	return 1;
}

// Background loads and saves: a task on the script's queue, delivered to
// the callback at a later simulation update.
int KIVODataBuffer::StartAsync(lua_State* L, uint32_t action) {
	KIVOLuaState state(L);
	KIVODataBuffer* self = KIVOLogMgr::LuaSetup<KIVODataBuffer>(state, "USU");
	if (!self) return 0;
	KIVOTaskQueue* queue = state.GetLuaObject<KIVOTaskQueue>(3, true);
	if (!queue) return 0;
	// Without a subscriber nothing could deliver the finished task, so none is made.
	KIVOMainThreadTaskSubscriber* subscriber = KIVOMainThreadTaskSubscriber::Find();
	if (!subscriber) return 0;
	// the arguments a script left out are nil, so the task pushed next can
	// never be taken for the callback or a setting
	lua_settop(L, 7);

	KIVODataIOTask* task = KIVOLuaObject::PushNew<KIVODataIOTask>(state);
	if (!task) return 1;
	const char* fileName = state.ReadValue<const char*>(2, "");
	task->Init(fileName, *self, action);
	task->SetCallback(state, 4);
	if (action == KIVODataIOTask::LOAD_ACTION) {
		const int32_t mode = state.ReadValue<int32_t>(5, NO_INFLATE);
		// The same choice as in _load, but made before the file is read: it needs only the mode
		// and the name, and the task is told just the outcome.
		if (mode != NO_INFLATE && (mode == FORCE_INFLATE || HasCompressedExtension(fileName))) {
			task->SetInflateOnLoad(true, state.ReadValue<bool>(6, false), state.ReadValue<int32_t>(7, DEFAULT_WINDOW_BITS));
		}
	}
	// Submitted last, because the task may start on the queue's thread at once and needs its
	// callback and settings in place.
	task->Submit(*queue, subscriber->Subscriber());
	return 1;
}

int KIVODataBuffer::_loadAsync(lua_State* L) {
	return StartAsync(L, KIVODataIOTask::LOAD_ACTION);
}

// Arguments 5 to 7 are read only for a load, so a save ignores them.
int KIVODataBuffer::_saveAsync(lua_State* L) {
	return StartAsync(L, KIVODataIOTask::SAVE_ACTION);
}
