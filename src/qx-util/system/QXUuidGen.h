#ifndef QX_UUID_GEN_H
#define QX_UUID_GEN_H

#include "qx-util/streams/STLString.h"

#include <cstdint>

// Random (version 4) unique identifiers in their 36-character text form.
class QXUuidGen {
public:
	// A new identifier such as "1b4e28ba-2fa1-41d2-883f-0016d3cca427"; an empty
	// text when the system cannot supply random bytes.
	static STLString MakeRandomString();

	// The text form of 16 bytes, with the version and variant bits set.
	static STLString FormatAsVersion4(const uint8_t bytes[16]);
};

#endif
