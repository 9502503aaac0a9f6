#include "qx-util/codecs/QXHashWriterCRC32.h"

#include "qx-util/codecs/QXBigEndian.h"

#include <zlib.h>

namespace {

// Slicing by 16: table[k][n] is the CRC of byte n followed by k zero bytes, so
// sixteen bytes fold into the register with one lookup each and no carried
// dependency between them. table[0] is the standard table of the reflected
// polynomial 0xEDB88320; the result is the same as one byte at a time.
constexpr int SLICES = 16;

struct CRCTables {
	uint32_t table[SLICES][256];

	CRCTables() {
		for (uint32_t n = 0; n < 256; ++n) {
			uint32_t c = n;
			for (int k = 0; k < 8; ++k) {
				c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
			}
			table[0][n] = c;
		}
		for (uint32_t n = 0; n < 256; ++n) {
			for (int k = 1; k < SLICES; ++k) {
				const uint32_t previous = table[k - 1][n];
				table[k][n] = table[0][previous & 0xFF] ^ (previous >> 8);
			}
		}
	}
};

const CRCTables& CRCTablesOnce() {
	static const CRCTables tables;
	return tables;
}

uint32_t Load32(const uint8_t* bytes) {
	// little-endian, the order in which the register takes the bytes
	return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
		(static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint32_t UpdateCRC(uint32_t value, const uint8_t* data, uint32_t size) {
	const uint32_t (&t)[SLICES][256] = CRCTablesOnce().table;
	value = ~value;
	while (size >= SLICES) {
		// the last twelve bytes do not depend on the register: their lookups
		// run ahead while the first four wait for it
		const uint32_t w1 = Load32(data + 4);
		const uint32_t w2 = Load32(data + 8);
		const uint32_t w3 = Load32(data + 12);
		const uint32_t ahead = (t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24]) ^
			(t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24]) ^
			(t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24]);
		const uint32_t w0 = Load32(data) ^ value;
		value = ahead ^ (t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF]) ^ (t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24]);
		data += SLICES;
		size -= SLICES;
	}
	for (uint32_t i = 0; i < size; ++i) {
		value = t[0][(value ^ data[i]) & 0xFF] ^ (value >> 8);
	}
	return ~value;
}

} // namespace

QXHashWriterCRC32::QXHashWriterCRC32() :
	mVariant(VARIANT_TABLE) {
	ResetDigest();
}

QXHashWriterCRC32::~QXHashWriterCRC32() {
	CloseBeforeDestruction();
}

void QXHashWriterCRC32::SetVariant(uint32_t variant) {
	mVariant = variant;
}

void QXHashWriterCRC32::CompleteDigest() {
}

void QXHashWriterCRC32::ResetDigest() {
	mValue = 0;
	QXBigEndian::Store32(mValue, mDigest);
}

uint32_t QXHashWriterCRC32::DigestBlockSize() {
	return 1;
}

uint32_t QXHashWriterCRC32::GetChecksum() {
	return mValue;
}

const uint8_t* QXHashWriterCRC32::GetHash() {
	return mDigest;
}

uint32_t QXHashWriterCRC32::DigestSize() {
	return 4;
}

void QXHashWriterCRC32::UpdateDigest(const void* bytes, uint32_t size) {
	if (mVariant == VARIANT_ZLIB) {
		mValue = static_cast<uint32_t>(crc32(mValue, static_cast<const Bytef*>(bytes), size));
	} else if (mVariant == VARIANT_TABLE) {
		mValue = UpdateCRC(mValue, static_cast<const uint8_t*>(bytes), size);
	}
	QXBigEndian::Store32(mValue, mDigest);
}
