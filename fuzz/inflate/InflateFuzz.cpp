// Inflating, against zlib's own inflate. The first byte picks the wrapping
// (raw, zlib, gzip or either), the second the reads' step; the rest is the
// compressed data. The engine's whole-block inflate must accept what zlib
// inflates to its end and give the same bytes; the block reader, read in
// steps with seeks back and forth, must give the same bytes at every offset.
#include "FuzzCheck.h"
#include "FuzzChecksums.h"

#include "qx-util/codecs/QXBlockCodec.h"
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/codecs/QXDeflateReader.h"
#include "qx-util/streams/QXMemStream.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Past this the comparison is skipped: a small input can inflate to far more.
constexpr size_t kMaxInflated = 8u << 20;

// zlib's answer: whether the stream reached its end, and what it inflated to.
bool ZlibInflate(const uint8_t* data, size_t size, int windowBits, std::string& out, bool& tooLarge) {
	z_stream stream{};
	if (inflateInit2(&stream, windowBits) != Z_OK) return false;
	stream.next_in = const_cast<Bytef*>(data);
	stream.avail_in = static_cast<uInt>(size);
	int status = Z_OK;
	unsigned char buffer[16384];
	tooLarge = false;
	while (status == Z_OK) {
		stream.next_out = buffer;
		stream.avail_out = sizeof buffer;
		status = inflate(&stream, Z_NO_FLUSH);
		out.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream.avail_out);
		if (out.size() > kMaxInflated) {
			tooLarge = true;
			break;
		}
		if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
	}
	inflateEnd(&stream);
	return status == Z_STREAM_END;
}

const int kWindowBits[] = {-15, 15, 31, 47};

void FixChecksums(uint8_t* data, size_t size) {
	if (size >= 2) FuzzFixDeflateChecksums(data + 2, size - 2, kWindowBits[data[0] & 3]);
}

} // namespace

// edits that keep a zlib or gzip stream's header check and trailer, so
// zlib inflates the edited data to its end and the bytes are compared
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
	return FuzzMutateAndFix(data, size, maxSize, seed, FixChecksums);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size < 2) return 0;
	const uint8_t mode = data[0];
	const int windowBits = kWindowBits[mode & 3];
	const uint32_t step = 1 + data[1] * 37u;
	data += 2;
	size -= 2;

	std::string expected;
	bool tooLarge = false;
	const bool zlibTakes = ZlibInflate(data, size, windowBits, expected, tooLarge);
	if (tooLarge) return 0;

	QXMemStream inflated;
	const bool engineTakes = QXBlockCodec::Inflate(data, static_cast<uint32_t>(size), windowBits, inflated, false);
	FuzzExpectVerdict("whether the data inflates whole", engineTakes, "", zlibTakes, "");
	if (engineTakes) {
		std::string got(inflated.GetLength(), '\0');
		inflated.SetCursor(0);
		inflated.ReadBytes(got.data(), static_cast<uint32_t>(got.size()));
		if (got != expected) {
			FuzzDisagree("the inflated bytes", FuzzPrintable(got.data(), got.size()),
				FuzzPrintable(expected.data(), expected.size()));
		}
	}

	// the block reader: forward in steps, then back over block edges
	QXByteStream source;
	std::vector<uint8_t> copy(data, data + size);
	source.SetBuffer(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()));
	QXDeflateReader reader;
	reader.SetWindowBits(windowBits);
	reader.SetReportErrors(false);
	if (!reader.Open(&source)) return 0;
	std::vector<char> buffer(step);
	const uint32_t ends[] = {0, static_cast<uint32_t>(expected.size() / 2), 2047, 2048, 4095, 4097};
	uint32_t at = 0;
	for (int pass = 0; pass < 8; ++pass) {
		reader.SetCursor(at);
		const uint32_t got = reader.ReadBytes(buffer.data(), step);
		// with zlib's whole answer, every byte the reader gives must match it
		if (zlibTakes) {
			const size_t available = at < expected.size() ? expected.size() - at : 0;
			if (got != std::min<size_t>(step, available) || (got && expected.compare(at, got, buffer.data(), got) != 0)) {
				FuzzDisagree("the bytes read at an offset",
					std::to_string(got) + " bytes at " + std::to_string(at) + ": " + FuzzPrintable(buffer.data(), got),
					std::to_string(std::min<size_t>(step, available)) + " bytes");
			}
		}
		at = (pass & 1) ? ends[(pass / 2 + mode / 4) % 6] : at + got;
	}
	reader.Close();
	return 0;
}
