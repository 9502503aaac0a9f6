/*
 * Recomputes, in place, the checksums inside PNG, zip, zlib and gzip bytes, without changing the
 * buffer's size. The three format functions walk the structure with bounds checks and give up
 * quietly where it stops making sense, leaving the rest as it was. Where compressed data is
 * involved, InflateRaw supplies both the sums and the place where the deflate data ends, which is
 * where a zlib or gzip trailer sits. PNG reuses the zlib path on its joined IDAT data.
 * FuzzMutateAndFix ties one such function to a mutation.
 */
#include "FuzzChecksums.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// what a mutated length may make a stream inflate to; past it the sums are left alone
constexpr size_t kMaxInflated = 16u << 20;

// PNG and the zlib trailer store numbers high byte first; zip and gzip use the Little readers
// below. Callers check the bounds.
uint32_t Big32(const uint8_t* bytes) {
	return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void PutBig32(uint8_t* bytes, uint32_t value) {
	for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t Little16(const uint8_t* bytes) {
	return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

uint32_t Little32(const uint8_t* bytes) {
	return Little16(bytes) | Little16(bytes + 2) << 16;
}

uint64_t Little64(const uint8_t* bytes) {
	return Little32(bytes) | uint64_t(Little32(bytes + 4)) << 32;
}

void PutLittle32(uint8_t* bytes, uint32_t value) {
	for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Raw deflate data inflated, `limit` bytes at most: whether it reached its
// end, the input bytes it took, and the length, CRC-32 and adler-32 of
// what came out.
struct Inflated {
	size_t taken = 0;
	bool ended = false;
	size_t length = 0;
	uLong crc = crc32(0, nullptr, 0);
	uLong adler = adler32(0, nullptr, 0);
};

Inflated InflateRaw(const uint8_t* data, size_t size, size_t limit) {
	Inflated out;
	z_stream stream{};
	if (inflateInit2(&stream, -15) != Z_OK) return out;
	stream.next_in = const_cast<Bytef*>(data);
	stream.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
	uint8_t buffer[16384];
	int status = Z_OK;
	// Running out of input ends the loop through Z_BUF_ERROR, with the sums covering what came out
	// so far. Stopping at the limit can leave ended false even if no more output was due, because
	// the end marker may still be unread.
	while (status == Z_OK && out.length < limit) {
		stream.next_out = buffer;
		stream.avail_out = static_cast<uInt>(std::min<size_t>(sizeof buffer, limit - out.length));
		status = inflate(&stream, Z_NO_FLUSH);
		const uInt made = static_cast<uInt>(stream.next_out - buffer);
		out.crc = crc32(out.crc, buffer, made);
		out.adler = adler32(out.adler, buffer, made);
		out.length += made;
		if (status == Z_BUF_ERROR) break;
	}
	out.ended = status == Z_STREAM_END;
	out.taken = size - stream.avail_in;
	inflateEnd(&stream);
	return out;
}

// The zlib header's check bits: the two bytes a multiple of 31.
void FixZlibHeader(uint8_t* header) {
	const uint32_t flags = header[1] & 0xE0;
	// The low five bits are chosen to fill up to a multiple of 31. For 0x78 with flags 0x80, 30848
	// % 31 is 3, so 28 is added and the byte becomes 0x9C. The outer % 31 turns 31 into 0 when
	// nothing is lacking, since 31 would break the multiple.
	header[1] = static_cast<uint8_t>(flags | (31 - (header[0] * 256u + flags) % 31) % 31);
}

void FixZlib(uint8_t* data, size_t size) {
	if (size < 2) return;
	FixZlibHeader(data);
	// Bit 0x20 announces a preset dictionary, whose four-byte id stands between the header and the
	// deflate data.
	const size_t start = (data[1] & 0x20) ? 6 : 2;
	if (start > size) return;
	const Inflated inflated = InflateRaw(data + start, size - start, kMaxInflated);
	const size_t end = start + inflated.taken;
	if (inflated.ended && end + 4 <= size) PutBig32(data + end, static_cast<uint32_t>(inflated.adler));
}

// Past a zero-ended field from `at`; size when it does not end.
size_t PastZero(const uint8_t* data, size_t size, size_t at) {
	const void* zero = at < size ? memchr(data + at, 0, size - at) : nullptr;
	return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) + 1 : size;
}

void FixGzip(uint8_t* data, size_t size) {
	if (size < 10) return;
	const uint8_t flags = data[3];
	size_t at = 10;
	// The optional fields must be passed in this order: extra field, name, comment, header CRC. An
	// extra length may put the position beyond the end; PastZero brings that back to size, and the
	// check before inflating catches the rest.
	if (flags & 4) at = at + 2 <= size ? at + 2 + Little16(data + at) : size;
	if (flags & 8) at = PastZero(data, size, at);
	if (flags & 16) at = PastZero(data, size, at);
	if (flags & 2) {
		if (at + 2 > size) return;
		// The header CRC is the low 16 bits of the CRC-32 of all header bytes before it.
		const uint32_t crc = static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(at)));
		data[at] = static_cast<uint8_t>(crc);
		data[at + 1] = static_cast<uint8_t>(crc >> 8);
		at += 2;
	}
	if (at > size) return;
	const Inflated inflated = InflateRaw(data + at, size - at, kMaxInflated);
	const size_t end = at + inflated.taken;
	if (!inflated.ended || end + 8 > size) return;
	PutLittle32(data + end, static_cast<uint32_t>(inflated.crc));
	PutLittle32(data + end + 4, static_cast<uint32_t>(inflated.length));
}

// The CRC-32 of `length` bytes: those of `bytes` there are, then zeros.
uint32_t CrcFilled(uLong crc, size_t length) {
	static const uint8_t kZeros[16384] = {};
	// Continues the CRC passed in with zeros only. A stored entry recorded as 10 bytes with 6
	// present gets the CRC of those 6, extended here by 4 zeros.
	for (size_t left = length; left > 0;) {
		const size_t step = std::min(left, sizeof kZeros);
		crc = crc32(crc, kZeros, static_cast<uInt>(step));
		left -= step;
	}
	return static_cast<uint32_t>(crc);
}

// Where the central directory starts and how many records it holds, from
// the end record (and the ZIP64 end record it points to when its fields are full).
bool FindCentralDirectory(const uint8_t* data, size_t size, uint64_t& offset, uint64_t& count) {
	if (size < 22) return false;
	// A zip comment of up to 65535 bytes may follow the 22-byte end record, so the search goes
	// backwards over that range, and the match nearest the end wins.
	const size_t lowest = size > 22 + 0xFFFF ? size - 22 - 0xFFFF : 0;
	for (size_t at = size - 22 + 1; at-- > lowest;) {
		if (Little32(data + at) != 0x06054B50) continue;
		offset = Little32(data + at + 16);
		count = Little16(data + at + 10);
		if ((offset == 0xFFFFFFFF || count == 0xFFFF) && at >= 20 && Little32(data + at - 20) == 0x07064B50) {
			const uint64_t record = Little64(data + at - 20 + 8);
			if (record <= size - 56 && Little32(data + record) == 0x06064B50) {
				count = Little64(data + record + 32);
				offset = Little64(data + record + 48);
			}
		}
		return true;
	}
	return false;
}

} // namespace

void FuzzFixPngChecksums(uint8_t* data, size_t size) {
	if (size < 8) return;
	// the picture's zlib stream runs through the IDAT chunks, its adler-32 in the last
	std::vector<uint8_t> stream;
	// For each joined byte, its offset in the file, so the repaired stream can be scattered back
	// even when the adler-32 straddles two chunks.
	std::vector<size_t> streamAt;
	struct Chunk {
		size_t at;
		uint32_t length;
	};
	std::vector<Chunk> chunks;
	for (size_t at = 8; at + 12 <= size;) {
		const uint32_t length = Big32(data + at);
		// Subtracting from size avoids an overflow that adding a huge length could cause; the loop
		// condition keeps the difference from going below zero.
		if (length > size - at - 12) break;
		chunks.push_back({at, length});
		if (!memcmp(data + at + 4, "IDAT", 4)) {
			stream.insert(stream.end(), data + at + 8, data + at + 8 + length);
			for (uint32_t i = 0; i < length; ++i) streamAt.push_back(at + 8 + i);
		}
		at += 12 + size_t{length};
	}
	if (!stream.empty()) {
		FixZlib(stream.data(), stream.size());
		for (size_t i = 0; i < stream.size(); ++i) data[streamAt[i]] = stream[i];
	}
	// Must follow the write-back above, since a chunk's CRC covers its type and data, including
	// the IDAT bytes just changed.
	for (const Chunk& chunk : chunks) {
		const uint32_t crc = static_cast<uint32_t>(crc32(0, data + chunk.at + 4, chunk.length + 4));
		PutBig32(data + chunk.at + 8 + chunk.length, crc);
	}
}

void FuzzFixZipChecksums(uint8_t* data, size_t size) {
	uint64_t at = 0;
	uint64_t count = 0;
	if (!FindCentralDirectory(data, size, at, count)) return;
	for (uint64_t i = 0; i < count && at <= size && size - at >= 46 && Little32(data + at) == 0x02014B50; ++i) {
		uint8_t* central = data + at;
		// Advanced before any continue below, so a skipped entry doesn't stop the walk.
		at += 46 + Little16(central + 28) + Little16(central + 30) + Little16(central + 32);
		const uint32_t method = Little16(central + 10);
		const uint32_t compressed = Little32(central + 20);
		const uint32_t length = Little32(central + 24);
		const uint32_t localAt = Little32(central + 42);
		if ((method != 0 && method != 8) || length > kMaxInflated || localAt > size || size - localAt < 30) continue;
		uint8_t* local = data + localAt;
		if (Little32(local) != 0x04034B50) continue;
		// The local header has its own name and extra lengths, which can differ from the central
		// ones, so the data's start is taken from these.
		const uint64_t start = uint64_t{localAt} + 30 + Little16(local + 26) + Little16(local + 28);
		if (start > size) continue;
		const size_t available = static_cast<size_t>(size - start);
		uint32_t crc;
		if (method == 0) {
			const size_t present = std::min<size_t>(length, available);
			crc = CrcFilled(crc32(0, data + start, static_cast<uInt>(present)), length - present);
		} else {
			// Whether the stream ended doesn't matter here: output is cut at the recorded length,
			// and a shortfall is made up with zeros.
			const Inflated inflated = InflateRaw(data + start, std::min<size_t>(compressed, available), length);
			crc = CrcFilled(inflated.crc, length - inflated.length);
		}
		PutLittle32(central + 16, crc);
		// with a data descriptor the local header's sums are zero and come after the data
		if (!(Little16(local + 6) & 8)) PutLittle32(local + 14, crc);
	}
}

void FuzzFixDeflateChecksums(uint8_t* data, size_t size, int windowBits) {
	if (windowBits < 0) return;
	// 32 and up: either, by the gzip magic
	const bool gzip = windowBits >= 32 ? size >= 2 && data[0] == 0x1F && data[1] == 0x8B : windowBits > 15;
	if (gzip) {
		FixGzip(data, size);
	} else {
		FixZlib(data, size);
	}
}

size_t FuzzMutateAndFix(uint8_t* data, size_t size, size_t maxSize, unsigned int seed,
	void (*fix)(uint8_t* data, size_t size)) {
	// The mutation can change the size, so the fix must work on the returned one.
	size = LLVMFuzzerMutate(data, size, maxSize);
	if ((seed >> 7) & 1) fix(data, size);
	return size;
}
