#include "qx-util/containers/QXHashedString.h"

#include <cstring>
#include <map>

namespace {

using Registry = std::map<uint32_t, QXHashedString::QXHashedStringEntry*>;

// Entries are never freed, so neither is the registry: it keeps them reachable
// until the process ends (a handle may still be read while statics unwind).
Registry& TheRegistry() {
	static Registry* registry = new Registry;
	return *registry;
}

QXHashedString::QXHashedStringEntry* MakeEntry(const char* text, size_t length, uint32_t hash) {
	char* copy = new char[length + 1];
	if (length) memcpy(copy, text, length);
	copy[length] = 0;
	return new QXHashedString::QXHashedStringEntry { copy, hash, nullptr };
}

} // namespace

QXHashedString::QXHashedString(const char* text) :
	mEntry(InternEntry(text)) {
}

// Interning happens during start-up, before any worker thread exists, so the
// registry takes no lock.
QXHashedString::QXHashedStringEntry* QXHashedString::InternEntry(const char* text) {
	const size_t length = text ? strlen(text) : 0;
	const uint32_t hash = Hash(text, length);

	Registry& registry = TheRegistry();
	QXHashedStringEntry*& head = registry[hash];
	QXHashedStringEntry** slot = &head;
	for (; *slot; slot = &(*slot)->mNextWithSameHash) {
		const QXHashedStringEntry* entry = *slot;
		if (strlen(entry->mText) == length && memcmp(entry->mText, text ? text : "", length) == 0) return *slot;
	}
	*slot = MakeEntry(text, length, hash);
	return *slot;
}

uint32_t QXHashedString::Hash(const void* bytes, size_t length) {
	if (!bytes || !length) return 0;
	return HashWithSeed(bytes, length, 0x811C9DC5u);
}

uint32_t QXHashedString::HashWithSeed(const void* bytes, size_t length, uint32_t seed) {
	const signed char* cursor = static_cast<const signed char*>(bytes);
	uint32_t x = seed;
	for (size_t i = 0; i < length; ++i) {
		// Bytes enter sign-extended (0xE9 as 0xFFFFFFE9): stored hashes depend on it.
		x ^= static_cast<uint32_t>(static_cast<int32_t>(cursor[i]));
		x *= 16777619u;
	}
	x += x << 13;
	x ^= x >> 7;
	x += x << 3;
	x ^= x >> 17;
	x += x << 5;
	return x;
}
