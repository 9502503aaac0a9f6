// KIVOImage's files: PNG and JPEG in, PNG out, all through engine streams so
// archives, memory buffers and script streams load alike.
//
// Both libraries report a damaged file by jumping back to a recovery point
// (their defaults abort or exit the process). Every function between a
// setjmp and the library calls below it is plain C-like code holding nothing
// with a destructor; what must be freed afterwards lives in the job structs.

#include "kivo-sim/gfx/KIVOImage.h"

#include "kivo-core/KIVOLogMgr.h"
#include "qx-util/files/QXFileStream.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-util/streams/STLString.h"
#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

#include <png.h>
// jpeglib.h needs FILE from cstdio first
#include <jerror.h>
#include <jpeglib.h>

namespace {

const uint32_t MAX_STREAM_BYTES = std::numeric_limits<uint32_t>::max();
const uint8_t PNG_SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const uint32_t JPEG_BUFFER_SIZE = 2048;
const char* const TOO_LARGE = "the picture is too large";
const char* const ENDS_EARLY = "the data ends early";
// what libjpeg may take for each pixel the budget allows: the coefficients
// of a progressive file, two bytes for each sample of up to four components
const uint64_t JPEG_BYTES_PER_PIXEL = 8;

// How a decode ended: with a picture; stopped quietly on a file the engine
// does not take (an unsupported kind of picture); or failed on a damaged or
// oversized file, which is reported.
enum class Decode { LOADED, STOPPED, FAILED };

void ReportFailure(const char* format, const char* reason) {
	KIVOLogPrintf("KIVOImage: %s: %s\n", format, reason);
}

//================================================================//
// PNG reading
//================================================================//

// A read into image or a write of source, with what must be freed after it.
struct PngJob {
	png_structp png = nullptr;
	png_infop info = nullptr;
	QXStream* stream = nullptr;
	KIVOImage* image = nullptr;
	const KIVOImage* source = nullptr;
	uint32_t transform = 0;
	// intermediate rows of conversions
	uint8_t* buffer = nullptr;
	char reason[256] = "";
};

void PngError(png_structp png, png_const_charp message) {
	PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
	snprintf(job->reason, sizeof(job->reason), "%s", message ? message : "unknown error");
	// returning would let libpng abort the process
	png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng allocates a text chunk at the size it declares before reading it,
// whatever its bounds on other chunks: a file of a hundred bytes could have
// it take gigabytes. A picture needs only its header, palette,
// transparency and data; libpng steps over every other chunk, its checksum
// checked, without keeping it.
void SkipPngMetadata(png_structp png) {
	png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

void PngRead(png_structp png, png_bytep data, size_t length) {
	PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
	if (length > MAX_STREAM_BYTES || job->stream->ReadBytes(data, static_cast<uint32_t>(length)) != length) {
		png_error(png, ENDS_EARLY);
	}
}

// Premultiplies the rows a decode filled, over the file's width.
void PremultiplyRows(KIVOImage& image, uint32_t width, uint32_t height) {
	for (uint32_t y = 0; y < height; ++y) QXPackedColor::PremultiplyPixels(image.GetRowAddr(y), image.GetColorFormat(), width);
}

// Reads every pass of the file's rows into rows of rowBytes from the
// address; an interlaced file fills in each row over its passes.
void ReadPngRows(PngJob& job, int passes, uint32_t height, uint8_t* rows, size_t rowBytes) {
	for (int pass = 0; pass < passes; ++pass) {
		for (uint32_t y = 0; y < height; ++y) png_read_row(job.png, rows + rowBytes * y, nullptr);
	}
}

// Reads the file's rows through the job's buffer, handing each finished row
// to store (y, row): row by row, or all passes first when they interleave.
// The lambda holds references only: nothing to destroy if libpng jumps out.
template <typename STORE>
void ReadPngBuffered(PngJob& job, int passes, uint32_t height, size_t rowBytes, STORE store) {
	const size_t rows = passes > 1 ? height : 1;
	if (rowBytes > MAX_STREAM_BYTES / rows) png_error(job.png, TOO_LARGE);
	job.buffer = static_cast<uint8_t*>(qx_malloc(rowBytes * rows));
	if (!job.buffer) png_error(job.png, "out of memory");
	if (passes > 1) ReadPngRows(job, passes, height, job.buffer, rowBytes);
	for (uint32_t y = 0; y < height; ++y) {
		uint8_t* row = job.buffer + (passes > 1 ? rowBytes * y : 0);
		if (passes == 1) png_read_row(job.png, row, nullptr);
		store(y, row);
	}
}

Decode DecodePng(PngJob& job) {
	if (setjmp(png_jmpbuf(job.png))) return Decode::FAILED;
	png_structp png = job.png;
	png_infop info = job.info;
	KIVOImage& image = *job.image;

	png_read_info(png, info);
	png_uint_32 width = 0;
	png_uint_32 height = 0;
	int bitDepth = 0;
	int colorType = 0;
	int interlace = 0;
	png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
	png_colorp palette = nullptr;
	int paletteCount = 0;
	png_get_PLTE(png, info, &palette, &paletteCount);
	png_bytep alphas = nullptr;
	int alphaCount = 0;
	if (colorType == PNG_COLOR_TYPE_PALETTE) png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
	if (!alphas) alphaCount = 0;
	const int passes = png_set_interlace_handling(png);

	if (paletteCount > 256) return Decode::STOPPED;

	uint32_t colorFmt = 0;
	uint32_t pixelFmt = ZKPixel::TRUECOLOR;
	switch (colorType) {
		case PNG_COLOR_TYPE_GRAY:
			// grey levels become the alpha channel
			colorFmt = QXPackedColor::A_8;
			break;
		case PNG_COLOR_TYPE_RGB:
			colorFmt = QXPackedColor::RGB_888;
			break;
		case PNG_COLOR_TYPE_PALETTE:
			pixelFmt = paletteCount <= 16 ? ZKPixel::INDEX_4 : ZKPixel::INDEX_8;
			colorFmt = alphaCount > 0 ? QXPackedColor::RGBA_8888 : QXPackedColor::RGB_888;
			break;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			colorFmt = QXPackedColor::RGBA_8888;
			break;
		default:
			return Decode::STOPPED;
	}
	if (job.transform & KIVOImage::TRUECOLOR) pixelFmt = ZKPixel::TRUECOLOR;
	const uint32_t decodedFmt = colorFmt;
	colorFmt = KIVOImage::QuantizedFormat(colorFmt, job.transform);
	const bool premultiply = (job.transform & KIVOImage::PREMULTIPLY_ALPHA) != 0;
	// before libpng sizes its row buffers for the declared width
	if (!KIVOImage::DecodeFits(width, height, colorFmt, pixelFmt, job.transform)) png_error(png, TOO_LARGE);

	if (pixelFmt != ZKPixel::TRUECOLOR) {
		const int indexBits = pixelFmt == ZKPixel::INDEX_4 ? 4 : 8;
		// Files store a byte's leftmost pixel in its high bits; images keep
		// even x in the low nibble. Indices of another width than the
		// image's (1, 2 or 4 bits, or 8 bits for a few entries) are
		// unpacked to bytes and stored one by one.
		const bool direct = bitDepth == indexBits;
		if (direct && bitDepth == 4) png_set_packswap(png);
		if (!direct) png_set_packing(png);
		png_read_update_info(png, info);
		const size_t rowBytes = png_get_rowbytes(png, info);

		if (!image.InitForDecode(width, height, colorFmt, pixelFmt, job.transform)) {
			png_error(png, TOO_LARGE);
		}
		if (direct && image.GetRowSize() < rowBytes) {
			image.Clear();
			return Decode::STOPPED;
		}
		// libpng pads a short palette with opaque black: an index past the
		// file's entries shows as that, as it does when loaded as true colour
		const uint32_t entries = image.GetPaletteCount();
		for (uint32_t i = static_cast<uint32_t>(paletteCount); i < entries; ++i) {
			image.SetPaletteColor(i, QXPackedColor::ComposeRGBA32(0, 0, 0, 255));
		}
		for (int i = 0; i < paletteCount; ++i) {
			uint32_t r = palette[i].red;
			uint32_t g = palette[i].green;
			uint32_t b = palette[i].blue;
			const uint32_t a = i < alphaCount ? alphas[i] : 255;
			if (premultiply) {
				r = (r * a) >> 8;
				g = (g * a) >> 8;
				b = (b * a) >> 8;
			}
			image.SetPaletteColor(static_cast<uint32_t>(i), QXPackedColor::ComposeRGBA32(r, g, b, a));
		}
		if (direct) {
			ReadPngRows(job, passes, height, image.GetRowAddr(0), image.GetRowSize());
			png_read_end(png, nullptr);
			return Decode::LOADED;
		}
		// an 8-bit index past a short palette kept in 4 bits is its first
		// padding entry, not the low bits of another entry's index
		const uint32_t pastPalette = std::min(static_cast<uint32_t>(paletteCount), entries - 1);
		ReadPngBuffered(job, passes, height, rowBytes, [&](uint32_t y, const uint8_t* indices) {
			for (uint32_t x = 0; x < width; ++x) image.WritePixel(x, y, indices[x] < entries ? indices[x] : pastPalette);
		});
		png_read_end(png, nullptr);
		return Decode::LOADED;
	}

	// truecolour: one byte per sample, values as they are
	png_set_packing(png);
	png_set_strip_16(png);
	if (colorType == PNG_COLOR_TYPE_PALETTE) {
		png_set_palette_to_rgb(png);
		if (alphaCount > 0) png_set_tRNS_to_alpha(png);
	}
	png_read_update_info(png, info);
	const size_t rowBytes = png_get_rowbytes(png, info);
	if (!image.InitForDecode(width, height, colorFmt, ZKPixel::TRUECOLOR, job.transform)) {
		png_error(png, TOO_LARGE);
	}

	if (colorFmt == decodedFmt) {
		if (image.GetRowSize() < rowBytes) {
			// left allocated but unfilled: what was in the memory must not show
			image.ZeroBitmap();
			return Decode::STOPPED;
		}
		ReadPngRows(job, passes, height, image.GetRowAddr(0), image.GetRowSize());
		// after the last pass: earlier passes' pixels must not be premultiplied twice
		if (premultiply) PremultiplyRows(image, width, height);
		png_read_end(png, nullptr);
		return Decode::LOADED;
	}

	ReadPngBuffered(job, passes, height, rowBytes, [&](uint32_t y, const uint8_t* row) {
		QXPackedColor::ConvertPixels(image.GetRowAddr(y), colorFmt, row, decodedFmt, width);
		if (premultiply) QXPackedColor::PremultiplyPixels(image.GetRowAddr(y), colorFmt, width);
	});
	png_read_end(png, nullptr);
	return Decode::LOADED;
}

//================================================================//
// PNG writing
//================================================================//

void PngWrite(png_structp png, png_bytep data, size_t length) {
	PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
	if (length > MAX_STREAM_BYTES || job->stream->WriteBytes(data, static_cast<uint32_t>(length)) != length) {
		png_error(png, "the stream took less than it was given");
	}
}

void PngFlush(png_structp png) {
	static_cast<PngJob*>(png_get_io_ptr(png))->stream->Flush();
}

bool HasAlpha(uint32_t colorFmt) {
	return colorFmt != QXPackedColor::RGB_888 && colorFmt != QXPackedColor::RGB_565;
}

bool EncodePng(PngJob& job) {
	if (setjmp(png_jmpbuf(job.png))) return false;
	png_structp png = job.png;
	png_infop info = job.info;
	const KIVOImage& image = *job.source;
	const uint32_t colorFmt = image.GetColorFormat();
	const uint32_t width = image.GetWidth();
	const uint32_t height = image.GetHeight();

	// A_8, RGB_888 and RGBA_8888 go out as stored; the 16-bit formats are
	// widened to 8 bits a sample; indexed images keep their palette
	int bitDepth = 8;
	int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	uint32_t rowFmt = QXPackedColor::RGBA_8888;
	if (image.GetPixelFormat() != ZKPixel::TRUECOLOR) {
		colorType = PNG_COLOR_TYPE_PALETTE;
		bitDepth = image.GetPixelFormat() == ZKPixel::INDEX_4 ? 4 : 8;
	} else if (colorFmt == QXPackedColor::A_8) {
		colorType = PNG_COLOR_TYPE_GRAY;
		rowFmt = QXPackedColor::A_8;
	} else if (!HasAlpha(colorFmt)) {
		colorType = PNG_COLOR_TYPE_RGB;
		rowFmt = QXPackedColor::RGB_888;
	}
	png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		PNG_FILTER_TYPE_DEFAULT);

	if (colorType == PNG_COLOR_TYPE_PALETTE) {
		png_color palette[256];
		png_byte alphas[256];
		const uint32_t count = image.GetPaletteCount();
		for (uint32_t i = 0; i < count; ++i) {
			const uint32_t color = image.GetPaletteColor(i);
			palette[i].red = static_cast<png_byte>(color);
			palette[i].green = static_cast<png_byte>(color >> 8);
			palette[i].blue = static_cast<png_byte>(color >> 16);
			alphas[i] = static_cast<png_byte>(color >> 24);
		}
		png_set_PLTE(png, info, palette, static_cast<int>(count));
		if (HasAlpha(colorFmt)) png_set_tRNS(png, info, alphas, static_cast<int>(count), nullptr);
	}
	png_write_info(png, info);
	if (bitDepth == 4) png_set_packswap(png);

	const bool convert = colorType != PNG_COLOR_TYPE_PALETTE && rowFmt != colorFmt;
	if (convert) {
		job.buffer = static_cast<uint8_t*>(qx_malloc(static_cast<size_t>(width) * QXPackedColor::GetBytesPerPixel(rowFmt)));
		if (!job.buffer) png_error(png, "out of memory");
	}
	for (uint32_t y = 0; y < height; ++y) {
		uint8_t* row = image.GetRowAddr(y);
		if (convert) {
			QXPackedColor::ConvertPixels(job.buffer, rowFmt, row, colorFmt, width);
			row = job.buffer;
		}
		png_write_row(png, row);
	}
	png_write_end(png, nullptr);
	return true;
}

//================================================================//
// JPEG reading
//================================================================//

struct JpegErrors {
	jpeg_error_mgr manager {};
	jmp_buf recovery;
	char reason[JMSG_LENGTH_MAX] = "";
};

struct JpegSource {
	jpeg_source_mgr manager {};
	QXStream* stream = nullptr;
	JOCTET buffer[JPEG_BUFFER_SIZE];
};

struct JpegJob {
	// zeroed, so destroying one that was never made is harmless
	jpeg_decompress_struct decoder {};
	JpegErrors errors;
	JpegSource source;
	KIVOImage* image = nullptr;
	uint32_t transform = 0;
	uint8_t* row = nullptr;
};

void JpegErrorExit(j_common_ptr decoder) {
	JpegErrors* errors = reinterpret_cast<JpegErrors*>(decoder->err);
	(*decoder->err->format_message)(decoder, errors->reason);
	// the library's own handler would exit the process
	longjmp(errors->recovery, 1);
}

void JpegEmitMessage(j_common_ptr decoder, int level) {
	if (level >= 0) return;
	++decoder->err->num_warnings;
	// The data stops short of the picture: the file ended, or a damaged
	// byte ended the segment early. The library would go on filling the
	// rest in grey, row by row, however large the declared picture, so the
	// decode stops at the first such warning.
	const int code = decoder->err->msg_code;
	if (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER) return;
	JpegErrors* errors = reinterpret_cast<JpegErrors*>(decoder->err);
	if (code == JWRN_JPEG_EOF) {
		snprintf(errors->reason, sizeof(errors->reason), "%s", ENDS_EARLY);
	} else {
		(*decoder->err->format_message)(decoder, errors->reason);
	}
	longjmp(errors->recovery, 1);
}

void JpegOutputMessage(j_common_ptr) {}

void JpegInitSource(j_decompress_ptr decoder) {
	decoder->src->next_input_byte = nullptr;
	decoder->src->bytes_in_buffer = 0;
}

boolean JpegFillInput(j_decompress_ptr decoder) {
	JpegSource* source = reinterpret_cast<JpegSource*>(decoder->src);
	uint32_t count = source->stream->ReadBytes(source->buffer, JPEG_BUFFER_SIZE);
	if (count == 0) {
		// The file ended before its end-of-image marker: a progressive file
		// cut between scans would otherwise decode, blurred, as if whole. The
		// warning ends the decode; the marker is there should it not.
		WARNMS(decoder, JWRN_JPEG_EOF);
		source->buffer[0] = 0xFF;
		source->buffer[1] = JPEG_EOI;
		count = 2;
	}
	source->manager.next_input_byte = source->buffer;
	source->manager.bytes_in_buffer = count;
	return TRUE;
}

void JpegSkipInput(j_decompress_ptr decoder, long count) {
	if (count <= 0) return;
	JpegSource* source = reinterpret_cast<JpegSource*>(decoder->src);
	const size_t skip = static_cast<size_t>(count);
	if (skip <= source->manager.bytes_in_buffer) {
		source->manager.next_input_byte += skip;
		source->manager.bytes_in_buffer -= skip;
		return;
	}
	size_t missing = skip - source->manager.bytes_in_buffer;
	source->manager.bytes_in_buffer = 0;
	if (missing > MAX_STREAM_BYTES || source->stream->Seek(static_cast<uint32_t>(missing), SEEK_CUR) != 0) {
		// a stream that cannot seek is read past instead
		while (missing > 0) {
			const uint32_t chunk = missing < JPEG_BUFFER_SIZE ? static_cast<uint32_t>(missing) : JPEG_BUFFER_SIZE;
			const uint32_t read = source->stream->ReadBytes(source->buffer, chunk);
			if (read == 0) break;
			missing -= read;
		}
	}
	JpegFillInput(decoder);
}

void JpegTermSource(j_decompress_ptr) {}

Decode DecodeJpeg(JpegJob& job) {
	if (setjmp(job.errors.recovery)) return Decode::FAILED;
	jpeg_decompress_struct& decoder = job.decoder;
	KIVOImage& image = *job.image;

	jpeg_create_decompress(&decoder);
	// The library sizes its buffers from the declared picture, which is
	// checked below before any are made; this holds the library itself to
	// the same budget where it honours the limit (Debian's 2.1 does not).
	const uint64_t memoryLimit = KIVOImage::GetPixelBudget() * JPEG_BYTES_PER_PIXEL;
	const uint64_t longMax = static_cast<uint64_t>(std::numeric_limits<long>::max());
	decoder.mem->max_memory_to_use = static_cast<long>(memoryLimit < longMax ? memoryLimit : longMax);
	decoder.src = &job.source.manager;
	jpeg_read_header(&decoder, TRUE);
	jpeg_calc_output_dimensions(&decoder);

	const uint32_t width = decoder.output_width;
	const uint32_t height = decoder.output_height;
	uint32_t colorFmt = 0;
	if (decoder.out_color_space == JCS_RGB) {
		colorFmt = QXPackedColor::RGB_888;
	} else if (decoder.out_color_space == JCS_GRAYSCALE) {
		colorFmt = QXPackedColor::A_8;
	} else {
		return Decode::STOPPED;
	}
	const uint32_t decodedFmt = colorFmt;
	colorFmt = KIVOImage::QuantizedFormat(colorFmt, job.transform);
	// Refused before decoding starts: a progressive file's decoder takes
	// memory for the whole picture it declares, which a few bytes can make
	// gigabytes.
	if (!KIVOImage::DecodeFits(width, height, colorFmt, ZKPixel::TRUECOLOR, job.transform)) {
		snprintf(job.errors.reason, sizeof(job.errors.reason), "%s", TOO_LARGE);
		return Decode::FAILED;
	}
	jpeg_start_decompress(&decoder);
	if (!image.InitForDecode(width, height, colorFmt, ZKPixel::TRUECOLOR, job.transform)) {
		snprintf(job.errors.reason, sizeof(job.errors.reason), "%s", TOO_LARGE);
		return Decode::FAILED;
	}

	const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(decoder.output_components);
	const bool convert = colorFmt != decodedFmt;
	if (!convert && image.GetRowSize() < rowBytes) {
		image.Clear();
		return Decode::STOPPED;
	}
	if (convert) {
		job.row = static_cast<uint8_t*>(qx_malloc(rowBytes));
		if (!job.row) {
			snprintf(job.errors.reason, sizeof(job.errors.reason), "out of memory");
			return Decode::FAILED;
		}
	}
	while (decoder.output_scanline < height) {
		const uint32_t y = decoder.output_scanline;
		JSAMPROW row = convert ? job.row : image.GetRowAddr(y);
		if (jpeg_read_scanlines(&decoder, &row, 1) != 1) break;
		if (convert) QXPackedColor::ConvertPixels(image.GetRowAddr(y), colorFmt, job.row, decodedFmt, width);
		if (job.transform & KIVOImage::PREMULTIPLY_ALPHA) QXPackedColor::PremultiplyPixels(image.GetRowAddr(y), colorFmt, width);
	}
	if (decoder.output_scanline < height) {
		snprintf(job.errors.reason, sizeof(job.errors.reason), "%s", ENDS_EARLY);
		return Decode::FAILED;
	}
	// reads on to the end-of-image marker, which may be missing
	jpeg_finish_decompress(&decoder);
	return Decode::LOADED;
}

} // namespace

//================================================================//
// KIVOImage
//================================================================//

bool KIVOImage::IsPng(QXStream& stream) {
	uint8_t signature[8];
	if (stream.LookAhead(signature, sizeof(signature)) != sizeof(signature)) return false;
	return memcmp(signature, PNG_SIGNATURE, sizeof(signature)) == 0;
}

bool KIVOImage::IsJpg(QXStream& stream) {
	uint8_t signature[4];
	if (stream.LookAhead(signature, sizeof(signature)) != sizeof(signature)) return false;
	return signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF && (signature[3] & 0xF0) == 0xE0;
}

void KIVOImage::LoadFromFile(const char* filename, uint32_t transform) {
	Clear();
	QXFileStream in;
	if (!in.OpenForRead(filename)) {
		KIVOLogReport(nullptr, KIVO_CouldNotOpenFile_S, STLString::printable(filename).c_str());
		return;
	}
	LoadFromStream(in, transform);
	in.Close();
}

void KIVOImage::LoadFromStream(QXStream& stream, uint32_t transform) {
	Clear();
	if (IsPng(stream)) {
		PngJob job;
		job.stream = &stream;
		job.image = this;
		job.transform = transform;
		job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
		if (job.png) job.info = png_create_info_struct(job.png);
		Decode result = Decode::FAILED;
		if (job.info) {
			png_set_read_fn(job.png, &job, PngRead);
			SkipPngMetadata(job.png);
			result = DecodePng(job);
		} else {
			snprintf(job.reason, sizeof(job.reason), "out of memory");
		}
		png_destroy_read_struct(&job.png, &job.info, nullptr);
		qx_free(job.buffer);
		if (result == Decode::FAILED) {
			Clear();
			ReportFailure("PNG data not loaded", job.reason);
		}
		return;
	}
	if (IsJpg(stream)) {
		JpegJob job;
		job.image = this;
		job.transform = transform;
		job.decoder.err = jpeg_std_error(&job.errors.manager);
		job.errors.manager.error_exit = JpegErrorExit;
		job.errors.manager.emit_message = JpegEmitMessage;
		job.errors.manager.output_message = JpegOutputMessage;
		job.source.stream = &stream;
		job.source.manager.init_source = JpegInitSource;
		job.source.manager.fill_input_buffer = JpegFillInput;
		job.source.manager.skip_input_data = JpegSkipInput;
		job.source.manager.resync_to_restart = jpeg_resync_to_restart;
		job.source.manager.term_source = JpegTermSource;
		job.source.manager.next_input_byte = nullptr;
		job.source.manager.bytes_in_buffer = 0;
		const Decode result = DecodeJpeg(job);
		jpeg_destroy_decompress(&job.decoder);
		qx_free(job.row);
		if (result == Decode::FAILED) {
			Clear();
			ReportFailure("JPEG data not loaded", job.errors.reason);
		} else if (result == Decode::STOPPED) {
			Clear();
		}
	}
}

bool KIVOImage::WritePNG(QXStream& stream) const {
	const char* refusal = nullptr;
	if (!HasBitmap() || mWidth == 0 || mHeight == 0) {
		refusal = "the image has no picture";
	} else if (mColorFormat >= NO_COLOR_FORMAT || mPixelFormat >= NO_PIXEL_FORMAT) {
		refusal = "the image's format has no PNG form";
	}
	if (refusal) {
		ReportFailure("PNG not written", refusal);
		return false;
	}

	PngJob job;
	job.stream = &stream;
	job.source = this;
	job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
	if (job.png) job.info = png_create_info_struct(job.png);
	bool written = false;
	if (job.info) {
		png_set_write_fn(job.png, &job, PngWrite, PngFlush);
		written = EncodePng(job);
	} else {
		snprintf(job.reason, sizeof(job.reason), "out of memory");
	}
	png_destroy_write_struct(&job.png, &job.info);
	qx_free(job.buffer);
	if (!written) ReportFailure("PNG not written", job.reason);
	return written;
}

bool KIVOImage::WritePNG(const char* filename) const {
	bool opened = false;
	bool encoded = false;
	const bool saved = QXFileTools::SaveFile(filename, [&](QXStream& out) {
		opened = true;
		encoded = WritePNG(out);
		return encoded;
	});
	if (!opened) {
		KIVOLogReport(nullptr, KIVO_CouldNotOpenFile_S, STLString::printable(filename).c_str());
	} else if (encoded && !saved) {
		ReportFailure("PNG not written", "the file could not be finished");
	}
	return saved;
}
