#ifndef ZK_PIXEL_H
#define ZK_PIXEL_H

#include <cstdint>

// How an image's pixels hold their colour: directly, or as a 4- or 8-bit
// index into a palette. Scripts see these as the PIXEL_FMT_ constants.
class ZKPixel {
public:
	enum Format : uint32_t {
		TRUECOLOR = 0,
		INDEX_4 = 1,
		INDEX_8 = 2,
	};
};

#endif
