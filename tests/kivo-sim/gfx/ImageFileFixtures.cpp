/*
 * Builds PNG and JPEG files in memory by running the real encoders over pixels that a callback
 * supplies, and returns the encoded bytes as a string. MakePng packs its rows with FileRow and
 * lets libpng hand the output to AppendBytes, while MakeJpeg feeds libjpeg one scanline at a time.
 * An error raised inside either encoder comes back by longjmp and leaves as a std::runtime_error.
 * ReplacePngChunk edits a finished PNG, with BigEndian32 writing the new length and checksum.
 */
#include "ImageFileFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

void AppendBytes(png_structp png, png_bytep data, size_t length) {
	static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// An empty function rather than null: without a flush callback libpng falls back to one that
// treats the io pointer as a FILE, and here that pointer is a std::string.
void FlushNothing(png_structp) {}

// one file row in the PNG's own packing: sub-byte samples from the high bits
std::vector<uint8_t> FileRow(const PngPicture& picture, uint32_t y) {
	const int channels = picture.colorType == 2 ? 3 : picture.colorType == 6 ? 4 : picture.colorType == 4 ? 2 : 1;
	std::vector<uint8_t> row;
	if (picture.bitDepth < 8) {
		// Rounds up to whole bytes: 5 pixels of 2 bits are 10 bits and take (10 + 7) / 8 = 2
		// bytes. The zero fill is needed because samples are ORed in.
		row.assign((picture.width * picture.bitDepth + 7) / 8, 0);
		for (uint32_t x = 0; x < picture.width; ++x) {
			const uint32_t bit = x * picture.bitDepth;
			const uint32_t value = picture.sample(x, y) & ((1u << picture.bitDepth) - 1);
			// At 2 bits, pixel 1 starts at bit 2 and shifts by 8 - 2 - 2 = 4, so value 3 lands as
			// 0x30.
			row[bit / 8] |= static_cast<uint8_t>(value << (8 - picture.bitDepth - bit % 8));
		}
		return row;
	}
	for (uint32_t x = 0; x < picture.width; ++x) {
		const uint32_t sample = picture.sample(x, y);
		for (int channel = 0; channel < channels; ++channel) {
			// grey and alpha files take the grey level and alpha from red and alpha
			const int source = (picture.colorType == 4 && channel == 1) ? 3 : channel;
			const uint8_t value = static_cast<uint8_t>(channels == 1 ? sample : sample >> (source * 8));
			row.push_back(value);
			// Both bytes of the 16-bit sample are equal, so 0xAB becomes 0xABAB and byte order
			// does not matter.
			if (picture.bitDepth == 16) row.push_back(value);
		}
	}
	return row;
}

// manager must stay the first member, since JpegFixtureError casts the jpeg_error_mgr pointer back
// to this struct.
struct JpegErrorJump {
	jpeg_error_mgr manager;
	jmp_buf jump;
};

void JpegFixtureError(j_common_ptr info) {
	longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

} // namespace

std::string MakePng(const PngPicture& picture) {
	std::string bytes;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	std::vector<std::vector<uint8_t>> rows;
	for (uint32_t y = 0; y < picture.height; ++y) rows.push_back(FileRow(picture, y));
	std::vector<png_bytep> rowPointers;
	for (auto& row : rows) rowPointers.push_back(row.data());
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		throw std::runtime_error("libpng refused the fixture");
	}
	png_set_write_fn(png, &bytes, AppendBytes, FlushNothing);
	png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
		picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (!picture.palette.empty()) {
		std::vector<png_color> colors;
		std::vector<png_byte> alphas;
		for (uint32_t entry : picture.palette) {
			colors.push_back({static_cast<png_byte>(entry), static_cast<png_byte>(entry >> 8), static_cast<png_byte>(entry >> 16)});
			alphas.push_back(static_cast<png_byte>(entry >> 24));
		}
		png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
		if (picture.transparency) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
	}
	png_write_info(png, info);
	// Takes full rows even for an Adam7 file; libpng picks the pixels of each pass itself.
	png_write_image(png, rowPointers.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return bytes;
}

std::string MakeJpeg(uint32_t width, uint32_t height, bool grey, const SampleAt& sample, size_t appBytes, bool progressive) {
	jpeg_compress_struct encoder;
	JpegErrorJump errors;
	encoder.err = jpeg_std_error(&errors.manager);
	// Must follow jpeg_std_error, which installs a default error_exit that ends the process.
	errors.manager.error_exit = JpegFixtureError;
	unsigned char* output = nullptr;
	unsigned long size = 0;
	if (setjmp(errors.jump)) {
		jpeg_destroy_compress(&encoder);
		free(output);
		throw std::runtime_error("libjpeg refused the fixture");
	}
	jpeg_create_compress(&encoder);
	jpeg_mem_dest(&encoder, &output, &size);
	encoder.image_width = width;
	encoder.image_height = height;
	encoder.input_components = grey ? 1 : 3;
	encoder.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
	// Works from in_color_space, so that is set first; it also resets quality and scan layout, so
	// the calls that change those come after.
	jpeg_set_defaults(&encoder);
	// the best quality, so flat colours come back within a step or two
	jpeg_set_quality(&encoder, 100, TRUE);
	if (progressive) jpeg_simple_progression(&encoder);
	jpeg_start_compress(&encoder, TRUE);
	if (appBytes) {
		const std::string filler(appBytes, 'k');
		jpeg_write_marker(&encoder, JPEG_APP0 + 15, reinterpret_cast<const JOCTET*>(filler.data()), static_cast<unsigned>(appBytes));
	}
	std::vector<uint8_t> row(width * (grey ? 1 : 3));
	while (encoder.next_scanline < height) {
		for (uint32_t x = 0; x < width; ++x) {
			const uint32_t value = sample(x, encoder.next_scanline);
			if (grey) {
				row[x] = static_cast<uint8_t>(value);
			} else {
				for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<uint8_t>(value >> (c * 8));
			}
		}
		JSAMPROW rowPointer = row.data();
		jpeg_write_scanlines(&encoder, &rowPointer, 1);
	}
	jpeg_finish_compress(&encoder);
	jpeg_destroy_compress(&encoder);
	// output and size are final only once jpeg_finish_compress has run.
	std::string bytes(reinterpret_cast<const char*>(output), size);
	free(output);
	return bytes;
}

std::string BigEndian32(uint32_t value) {
	const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
		static_cast<char>(value)};
	return std::string(bytes, 4);
}

std::string ReplacePngChunk(const std::string& png, const char* type, const std::string& data) {
	size_t at = 8;
	while (at + 8 <= png.size()) {
		// The uint8_t casts keep a char of 0x80 or more from sign-extending over the higher bytes
		// of the length.
		const uint32_t length = (static_cast<uint8_t>(png[at]) << 24) | (static_cast<uint8_t>(png[at + 1]) << 16) |
			(static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
		if (png.compare(at + 4, 4, type) == 0) {
			std::string chunk = std::string(type, 4) + data;
			// A PNG chunk's CRC covers its type and data but not its length field.
			const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
			return png.substr(0, at) + BigEndian32(static_cast<uint32_t>(data.size())) + chunk + BigEndian32(crc) +
				png.substr(at + 12 + length);
		}
		// 12 is the length, type and CRC fields at 4 bytes each: from 8, a 13-byte IHDR leads to
		// 33.
		at += 12 + length;
	}
	throw std::runtime_error("no such chunk");
}
