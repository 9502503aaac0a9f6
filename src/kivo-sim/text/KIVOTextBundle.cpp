#include "kivo-sim/text/KIVOTextBundle.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOScriptBytes.h"
#include "qx-util/files/QXFileStream.h"

#include <cstring>

namespace {

// The magic as read in our own byte order: as written, or byte-swapped.
constexpr uint32_t MAGIC = 0x950412DE;
constexpr uint32_t MAGIC_SWAPPED = 0xDE120495;

enum HeaderWord : uint32_t {
	MAGIC_WORD = 0,
	STRING_COUNT = 8,
	KEY_TABLE = 12,
	TRANSLATION_TABLE = 16,
	HASH_SIZE = 20,
	HASH_TABLE = 24,
	HEADER_SIZE = 28,
};

// key and translation tables hold {length, offset} pairs
constexpr uint64_t TABLE_ENTRY_SIZE = 8;
constexpr uint64_t OFFSET_IN_ENTRY = 4;

} // namespace

uint32_t hashpjw(const char* text) {
	uint32_t hash = 0;
	for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
		hash = (hash << 4) + *byte;
		const uint32_t high = hash & 0xF0000000;
		if (high) {
			hash ^= high >> 24;
			hash ^= high;
		}
	}
	return hash;
}

KIVOTextBundle::KIVOTextBundle() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOTextBundle::~KIVOTextBundle() {
	Clear();
}

KIVOLuaClass* KIVOTextBundle::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOTextBundle>::Get();
}

void KIVOTextBundle::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOTextBundle>::Get()->FinishRegistration();
}

void KIVOTextBundle::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"load", _load},
		{"lookup", _lookup},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

void KIVOTextBundle::Clear() {
	mData.Clear();
	mSwapped = false;
	mStringCount = 0;
	mKeyTableOffset = 0;
	mTranslationTableOffset = 0;
	mHashTableSize = 0;
	mHashTableOffset = 0;
}

bool KIVOTextBundle::LoadFromStream(QXStream& stream) {
	Clear();
	const uint32_t length = stream.GetLength();
	const uint32_t cursor = stream.GetCursor();
	if (length == QXStream::UNKNOWN_LENGTH || cursor > length) return false;
	const uint32_t size = length - cursor;
	// the header words are read from the copy: a shorter one has none
	if (size < HEADER_SIZE) return false;
	if (!mData.Init(size + 1) || stream.ReadBytes(mData.Data(), size) != size) {
		Clear();
		return false;
	}
	mData[size] = 0;

	uint32_t magic;
	memcpy(&magic, mData.Data(), sizeof(magic));
	if (magic != MAGIC && magic != MAGIC_SWAPPED) {
		Clear();
		return false;
	}
	mSwapped = magic == MAGIC_SWAPPED;
	readInt4(STRING_COUNT, mStringCount);
	readInt4(KEY_TABLE, mKeyTableOffset);
	readInt4(TRANSLATION_TABLE, mTranslationTableOffset);
	readInt4(HASH_SIZE, mHashTableSize);
	readInt4(HASH_TABLE, mHashTableOffset);
	// lookups go through the hash table alone
	if (mHashTableSize == 0) {
		Clear();
		return false;
	}
	return true;
}

bool KIVOTextBundle::LoadFromFile(const char* path) {
	Clear();
	if (!path) return false;
	QXFileStream file;
	if (!file.OpenForRead(path)) return false;
	return LoadFromStream(file);
}

size_t KIVOTextBundle::DataSize() const {
	// without the zero byte added after the catalogue
	return mData.Size() ? mData.Size() - 1 : 0;
}

bool KIVOTextBundle::readInt4(uint64_t offset, uint32_t& word) const {
	if (offset + sizeof(word) > DataSize()) return false;
	// catalogue offsets need not be aligned
	memcpy(&word, mData.Data() + offset, sizeof(word));
	if (mSwapped) word = __builtin_bswap32(word);
	return true;
}

const char* KIVOTextBundle::StringAt(uint32_t tableOffset, uint32_t index) const {
	if (index >= mStringCount) return nullptr;
	uint32_t offset;
	if (!readInt4(tableOffset + TABLE_ENTRY_SIZE * index + OFFSET_IN_ENTRY, offset)) return nullptr;
	if (offset >= DataSize()) return nullptr;
	// A string must end inside the catalogue: one cut short would answer
	// for a shorter key, or with part of a translation.
	const uint8_t* start = mData.Data() + offset;
	if (!memchr(start, 0, DataSize() - offset)) return nullptr;
	return reinterpret_cast<const char*>(start);
}

const char* KIVOTextBundle::GetKey(uint32_t index) const {
	return StringAt(mKeyTableOffset, index);
}

const char* KIVOTextBundle::GetTranslation(uint32_t index) const {
	return StringAt(mTranslationTableOffset, index);
}

int32_t KIVOTextBundle::FindMessage(const char* key) const {
	const uint64_t slots = mHashTableSize;
	if (!key || slots == 0 || mHashTableOffset + slots * sizeof(uint32_t) > DataSize()) return -1;

	// gettext's double hashing; its step's modulus S - 2 is no number for
	// one or two slots, which are stepped through one by one
	const uint32_t hash = hashpjw(key);
	const uint64_t start = hash % slots;
	const uint64_t step = slots > 2 ? 1 + hash % (slots - 2) : 1;
	uint64_t slot = start;
	do {
		uint32_t entry = 0;
		readInt4(mHashTableOffset + slot * sizeof(uint32_t), entry);
		if (entry == 0) return -1;
		// an entry naming no key in the catalogue matches nothing
		const char* candidate = GetKey(entry - 1);
		if (candidate && strcmp(candidate, key) == 0) return static_cast<int32_t>(entry - 1);
		slot = (slot + step) % slots;
	} while (slot != start);
	return -1;
}

const char* KIVOTextBundle::Lookup(const char* key) const {
	const int32_t index = FindMessage(key);
	if (index < 0) return key;
	const char* translation = GetTranslation(static_cast<uint32_t>(index));
	return translation ? translation : key;
}

int KIVOTextBundle::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBundle* self = KIVOLogMgr::LuaSetup<KIVOTextBundle>(state, "U");
	if (!self) return 0;
	bool loaded = false;
	if (KIVOScriptBytes::Read(state, 2, KIVOScriptBytes::DATA_BUFFER, [&](QXStream& stream) { loaded = self->LoadFromStream(stream); })) {
		state.Push(loaded);
		return 1;
	}
	// a strict test: Lua would turn a number into a path
	if (!state.HasTypeAt(2, LUA_TSTRING)) return 0;
	state.Push(self->LoadFromFile(lua_tostring(L, 2)));
	return 1;
}

int KIVOTextBundle::_lookup(lua_State* L) {
	KIVOLuaState state(L);
	KIVOTextBundle* self = KIVOLogMgr::LuaSetup<KIVOTextBundle>(state, "US");
	if (!self) return 0;
	const char* key = lua_tostring(L, 2);
	const char* translation = self->Lookup(key);
	state.Push(translation);
	state.Push(translation != key);
	return 2;
}
