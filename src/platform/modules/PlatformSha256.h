#ifndef PLATFORM_SHA256_H
#define PLATFORM_SHA256_H

#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256, on the processor's SHA extensions where it has them: the check of
// a module hashes what it maps before its first use, and a portable hash of
// a few hundred kilobytes costs more than loading the module does.
class PlatformSha256 {
public:
	enum class Rounds { FASTEST, PORTABLE };

	explicit PlatformSha256(Rounds rounds = Rounds::FASTEST);

	void Update(const void* bytes, size_t length);
	// The digest of all bytes given, in lowercase hex; the hash is spent.
	std::string HexDigest();

private:
	void (*mCompress)(uint32_t* state, const uint8_t* blocks, size_t count);
	uint32_t mState[8];
	uint8_t mBlock[64];
	size_t mBlockLength = 0;
	uint64_t mLength = 0;
};

#endif
