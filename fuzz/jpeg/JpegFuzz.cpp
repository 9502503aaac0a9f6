// JPEG, against libjpeg decoding the same bytes from memory. The engine
// feeds the library through its own stream source; it must load exactly
// what the library decodes and every pixel must match.
//
// Kept on purpose, and mirrored here: data that ends before the picture
// does, or a marker met inside the scan, fails the decode (the library alone
// would fill the rest in grey); only files that start with an APPn marker
// are taken as JPEG; colour spaces other than RGB and grey are not taken;
// the size budget is the engine's.
#include "FuzzCheck.h"

#include "kivo-sim/gfx/KIVOImage.h"
#include "kivo-sim/sim/AKUSim.h"
#include "qx-util/streams/QXByteStream.h"

#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct Errors {
	jpeg_error_mgr manager;
	jmp_buf recovery;
};

void ErrorExit(j_common_ptr decoder) {
	longjmp(reinterpret_cast<Errors*>(decoder->err)->recovery, 1);
}

void EmitMessage(j_common_ptr decoder, int level) {
	const int code = decoder->err->msg_code;
	if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) ErrorExit(decoder);
}

void OutputMessage(j_common_ptr) {}

struct Decoded {
	uint32_t width = 0;
	uint32_t height = 0;
	int components = 0;
	std::vector<uint8_t> samples;
};

bool LibjpegDecode(const uint8_t* data, size_t size, Decoded& out) {
	jpeg_decompress_struct decoder;
	Errors errors;
	decoder.err = jpeg_std_error(&errors.manager);
	errors.manager.error_exit = ErrorExit;
	errors.manager.emit_message = EmitMessage;
	errors.manager.output_message = OutputMessage;
	jpeg_create_decompress(&decoder);
	bool decoded = false;
	if (setjmp(errors.recovery) == 0) {
		jpeg_mem_src(&decoder, data, static_cast<unsigned long>(size));
		jpeg_read_header(&decoder, TRUE);
		jpeg_calc_output_dimensions(&decoder);
		if ((decoder.out_color_space == JCS_RGB || decoder.out_color_space == JCS_GRAYSCALE)
			&& KIVOImage::SizeFits(decoder.output_width, decoder.output_height)) {
			jpeg_start_decompress(&decoder);
			out.width = decoder.output_width;
			out.height = decoder.output_height;
			out.components = decoder.output_components;
			const size_t rowBytes = static_cast<size_t>(out.width) * out.components;
			out.samples.resize(rowBytes * out.height);
			while (decoder.output_scanline < out.height) {
				JSAMPROW row = out.samples.data() + rowBytes * decoder.output_scanline;
				if (jpeg_read_scanlines(&decoder, &row, 1) != 1) break;
			}
			if (decoder.output_scanline == out.height) {
				jpeg_finish_decompress(&decoder);
				decoded = true;
			}
		}
	}
	jpeg_destroy_decompress(&decoder);
	return decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(AKUSimSetupContext);
	KIVOImage::SetPixelBudget(1 << 20);
	// what the engine takes for a JPEG file
	if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF || (data[3] & 0xF0) != 0xE0) return 0;

	Decoded library;
	const bool libraryDecodes = LibjpegDecode(data, size, library);

	std::vector<uint8_t> copy(data, data + size);
	QXByteStream stream;
	stream.SetBuffer(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()));
	KIVOImage image;
	image.LoadFromStream(stream, 0);
	const bool loaded = image.GetBitmap() != nullptr;
	FuzzExpectVerdict("whether the picture loads", loaded, "", libraryDecodes, "");
	if (!loaded) return 0;
	FuzzExpectSame("the size", std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()),
		std::to_string(library.width) + "x" + std::to_string(library.height));
	for (uint32_t y = 0; y < library.height; ++y) {
		for (uint32_t x = 0; x < library.width; ++x) {
			const uint8_t* p = &library.samples[(static_cast<size_t>(y) * library.width + x) * library.components];
			const uint32_t color = image.GetColor32(x, y);
			// grey levels are the alpha channel
			const uint32_t got = library.components == 1 ? color >> 24 : color & 0xFFFFFF;
			const uint32_t expected = library.components == 1 ? p[0] : (p[0] | p[1] << 8 | p[2] << 16);
			if (got != expected) {
				FuzzDisagree("a pixel", std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got),
					std::to_string(expected));
			}
		}
	}
	return 0;
}
