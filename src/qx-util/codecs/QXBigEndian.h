/*
 * Converts integers to and from big-endian bytes by shifting, so the host's own byte order does
 * not matter.
 */
#ifndef QX_BIG_ENDIAN_H
#define QX_BIG_ENDIAN_H

#include <cstdint>

// Digests and length counters are stored most significant byte first.
class QXBigEndian {
public:
	static void Store32(uint32_t value, uint8_t* bytes) {
		// Filled from the last byte back: 0x01020304 becomes 01 02 03 04.
		for (int i = 3; i >= 0; --i) {
			bytes[i] = static_cast<uint8_t>(value);
			value >>= 8;
		}
	}

	static void Store64(uint64_t value, uint8_t* bytes) {
		for (int i = 7; i >= 0; --i) {
			bytes[i] = static_cast<uint8_t>(value);
			value >>= 8;
		}
	}

	static uint64_t Load64(const uint8_t* bytes) {
		uint64_t value = 0;
		for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
		return value;
	}
};

#endif
