// PNG, against a plain decode by libpng to 8-bit RGBA. The engine keeps
// palettes as indices and grey as alpha and converts rows on its own; every
// pixel it loads, indexed or as true colour, must have the library's
// colour, and it must load exactly the files the library decodes.
//
// Kept on purpose: grey with alpha and 16-bit-per-channel formats beyond
// what is stripped are the engine's to refuse (grey with alpha is not a
// format it takes); the size budget is the engine's; transparency of grey
// and RGB files (tRNS) is ignored, so only their colour is compared; grey
// levels of fewer than 8 bits are kept as they are (a 2-bit 1 is 1, not 85).
#include "FuzzCheck.h"
#include "FuzzChecksums.h"

#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/sim/AKUSim.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/color/QXPackedColor.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Source {
	const uint8_t* data;
	size_t size;
	size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
	Source* source = static_cast<Source*>(png_get_io_ptr(png));
	if (length > source->size - source->at) png_error(png, "the data ends early");
	memcpy(out, source->data + source->at, length);
	source->at += length;
}

void Fail(png_structp png, png_const_charp) {
	png_longjmp(png, 1);
}

void Quiet(png_structp, png_const_charp) {}

struct Decoded {
	uint32_t width = 0;
	uint32_t height = 0;
	int colorType = 0;
	int bitDepth = 0;
	bool paletteAlpha = false;
	std::vector<uint8_t> rgba;
};

// Everything libpng decodes, expanded to 8-bit RGBA.
bool LibpngDecode(const uint8_t* data, size_t size, Decoded& out) {
	Source source{data, size, 0};
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
	png_infop info = png_create_info_struct(png);
	std::vector<png_bytep> rows;
	bool decoded = false;
	if (setjmp(png_jmpbuf(png)) == 0) {
		png_set_read_fn(png, &source, ReadFromMemory);
		// as the engine reads, stepping over metadata: libpng allocates a
		// text chunk at the size it declares, however large
		png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
		png_read_info(png, info);
		out.width = png_get_image_width(png, info);
		out.height = png_get_image_height(png, info);
		out.colorType = png_get_color_type(png, info);
		out.bitDepth = png_get_bit_depth(png, info);
		out.paletteAlpha = out.colorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS);
		if (!KIVOImage::SizeFits(out.width, out.height)) png_error(png, "too large");
		png_set_expand(png);
		png_set_strip_16(png);
		png_set_gray_to_rgb(png);
		png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
		png_set_interlace_handling(png);
		png_read_update_info(png, info);
		out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
		rows.resize(out.height);
		for (uint32_t y = 0; y < out.height; ++y) rows[y] = out.rgba.data() + static_cast<size_t>(y) * out.width * 4;
		png_read_image(png, rows.data());
		png_read_end(png, nullptr);
		decoded = true;
	}
	png_destroy_read_struct(&png, &info, nullptr);
	return decoded;
}

std::string Hex(uint32_t value) {
	char text[16];
	snprintf(text, sizeof text, "%08x", value);
	return text;
}

void Compare(const KIVOImage& image, const Decoded& library, const char* how) {
	if (image.GetWidth() != library.width || image.GetHeight() != library.height) {
		FuzzDisagree(how, std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()),
			std::to_string(library.width) + "x" + std::to_string(library.height));
	}
	for (uint32_t y = 0; y < library.height; ++y) {
		for (uint32_t x = 0; x < library.width; ++x) {
			const uint8_t* p = &library.rgba[(static_cast<size_t>(y) * library.width + x) * 4];
			const uint32_t color = image.GetColor32(x, y);
			uint32_t expected = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
			uint32_t got = color;
			if (library.colorType == PNG_COLOR_TYPE_GRAY) {
				// grey levels are the alpha channel
				got = color >> 24;
				expected = p[0];
				// levels of fewer than 8 bits are kept as they are, not scaled
				if (library.bitDepth < 8) expected /= 255 / ((1u << library.bitDepth) - 1);
			} else if (library.colorType == PNG_COLOR_TYPE_RGB
				|| (library.colorType == PNG_COLOR_TYPE_PALETTE && !library.paletteAlpha)) {
				got &= 0xFFFFFF;
				expected &= 0xFFFFFF;
			}
			if (got != expected) {
				FuzzDisagree(how, "pixel " + std::to_string(x) + "," + std::to_string(y) + " " + Hex(got), Hex(expected));
			}
		}
	}
}

} // namespace

// edits that keep the chunks' CRCs and the picture data's adler-32, so
// they pass libpng's checks
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
	return FuzzMutateAndFix(data, size, maxSize, seed, FuzzFixPngChecksums);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(AKUSimSetupContext);
	// small pictures keep each input fast; the budget is the engine's to set
	KIVOImage::SetPixelBudget(1 << 20);
	static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	if (size < 8 || memcmp(data, kSignature, 8) != 0) return 0;

	Decoded library;
	const bool libraryDecodes = LibpngDecode(data, size, library);
	// grey with alpha is not a format the engine takes
	const bool expectLoad = libraryDecodes && library.colorType != PNG_COLOR_TYPE_GRAY_ALPHA;

	std::vector<uint8_t> copy(data, data + size);
	for (const uint32_t transform : {0u, KIVOImage::TRUECOLOR}) {
		QXByteStream stream;
		stream.SetBuffer(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()));
		KIVOImage image;
		image.LoadFromStream(stream, transform);
		const bool loaded = image.GetBitmap() != nullptr;
		const char* how = transform ? "the picture loaded as true colour" : "the picture loaded";
		if (library.colorType == PNG_COLOR_TYPE_GRAY_ALPHA && !loaded) continue;
		FuzzExpectVerdict(how, loaded, "", expectLoad, "");
		if (loaded) Compare(image, library, how);
	}
	return 0;
}
