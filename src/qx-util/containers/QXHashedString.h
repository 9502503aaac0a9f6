#ifndef QX_HASHED_STRING_H
#define QX_HASHED_STRING_H

#include <cstddef>
#include <cstdint>

// An interned text: a one-pointer handle to a shared entry holding a private
// copy of the text and its 32-bit hash. Handles of equal texts share one entry,
// so copying and comparing them costs no more than a pointer.
class QXHashedString {
public:
	struct QXHashedStringEntry {
		char* mText; // exactly the interned bytes plus a terminating zero; never freed
		uint32_t mHash;
		// Texts whose hashes collide are chained here, so no handle ever reads
		// another text's characters.
		QXHashedStringEntry* mNextWithSameHash;
	};

	QXHashedString(const char* text);
	QXHashedString(const QXHashedString& other) = default;
	QXHashedString& operator=(const QXHashedString& other) = default;

	const char* GetText() const { return mEntry->mText; }
	uint32_t GetHash() const { return mEntry->mHash; }
	const QXHashedStringEntry* GetEntry() const { return mEntry; }

	bool operator==(const QXHashedString& other) const { return mEntry == other.mEntry; }
	bool operator!=(const QXHashedString& other) const { return mEntry != other.mEntry; }

	static QXHashedStringEntry* InternEntry(const char* text);
	static uint32_t Hash(const void* bytes, size_t length);
	static uint32_t HashWithSeed(const void* bytes, size_t length, uint32_t seed);

private:
	QXHashedStringEntry* mEntry;
};

#endif
