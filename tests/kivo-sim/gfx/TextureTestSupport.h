#ifndef TEXTURE_TEST_SUPPORT_H
#define TEXTURE_TEST_SUPPORT_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The fields of a version 2 PVR header that the engine reads.
struct PvrLayout {
	uint32_t mWidth = 4;
	uint32_t mHeight = 4;
	uint32_t mMipMapCount = 0;
	uint32_t mPixelType = 0x12;
	uint32_t mBitCount = 32;
	uint32_t mAlphaMask = 0;
	// pixel data after the header; the header announces its size unless
	// mAnnouncedSize says otherwise
	std::vector<uint8_t> mPixels;
	int64_t mAnnouncedSize = -1;
	uint32_t mMagic = 0x21525650;
};

// A PVR file as a tool writes it: 52 little-endian header bytes, then the pixels.
std::vector<uint8_t> MakePvrFile(const PvrLayout& layout);
// Pixel data of the given size, each byte its offset's low byte.
std::vector<uint8_t> CountingBytes(size_t size);

// The RGBA bytes (red lowest) of one texel of a GL texture's level 0, read
// through a frame buffer of our own; the current frame buffer is restored.
uint32_t ReadTexel(uint32_t texture, int x, int y);

// Draws the texture bound on unit 0 over the whole default frame buffer
// with a program of the test's own (texture row 0 at the bottom, so
// ReadPixel's window rows follow texture rows), then puts GL back as the
// device left it. False when the program does not build.
bool DrawBoundTextureFullScreen();

std::string BytesOf(const std::vector<uint8_t>& bytes);

// The arguments of a recorded GL call, written as a list.
inline std::vector<double> Args(std::initializer_list<double> values) {
	return values;
}

#endif
