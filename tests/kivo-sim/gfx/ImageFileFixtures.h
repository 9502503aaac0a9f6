#ifndef IMAGE_FILE_FIXTURES_H
#define IMAGE_FILE_FIXTURES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Picture files made at test time with libpng and libjpeg themselves, so a
// test states exactly what a file holds. A sample is what the file stores
// for a pixel: a palette index, a grey level, or packed RGBA (red lowest)
// for RGB and RGBA files; 16-bit files store each 8-bit value twice.
using SampleAt = std::function<uint32_t(uint32_t x, uint32_t y)>;

struct PngPicture {
	uint32_t width = 1;
	uint32_t height = 1;
	int colorType = 6; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
	int bitDepth = 8;
	bool interlaced = false;
	// palette entries as packed RGBA; their alphas go in a tRNS chunk when asked
	std::vector<uint32_t> palette;
	bool transparency = false;
	SampleAt sample;
};

std::string MakePng(const PngPicture& picture);

// A baseline JPEG of RGB or grey samples; appBytes > 0 adds an APP15
// marker of that many bytes ahead of the picture, which readers skip; a
// progressive file holds its picture in several scans.
std::string MakeJpeg(uint32_t width, uint32_t height, bool grey, const SampleAt& sample, size_t appBytes = 0,
	bool progressive = false);

// The PNG with the named chunk's data replaced and its CRC made right again.
std::string ReplacePngChunk(const std::string& png, const char* type, const std::string& data);

std::string BigEndian32(uint32_t value);

#endif
