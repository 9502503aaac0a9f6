/*
 * Keeps a running CRC-32 of the bytes it is given, computed by zlib or with a table built on first
 * use. Both ways carry the finished checksum in mValue between calls, so data may arrive in
 * pieces. Each update also stores it big-endian in mDigest, which leaves CompleteDigest nothing to
 * do.
 */
#include "qx-util/QXHashWriterCRC32.h"

#include "qx-util/QXBigEndian.h"

#include <array>
#include <zlib.h>

namespace {

// the table of the reflected polynomial 0xEDB88320
std::array<uint32_t, 256> MakeCRCTable() {
	std::array<uint32_t, 256> table {};
	for (uint32_t n = 0; n < 256; ++n) {
		// Eight shifts, lowest bit first: 128 shrinks to 1 after seven, and the eighth makes it
		// 0xEDB88320.
		uint32_t c = n;
		for (int k = 0; k < 8; ++k) {
			c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
		}
		table[n] = c;
	}
	return table;
}

const std::array<uint32_t, 256>& CRCTable() {
	static const std::array<uint32_t, 256> table = MakeCRCTable();
	return table;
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
		const std::array<uint32_t, 256>& table = CRCTable();
		const uint8_t* data = static_cast<const uint8_t*>(bytes);
		// Undoes the inversion that ended the previous call; a fresh 0 becomes 0xFFFFFFFF, the
		// CRC's starting value.
		uint32_t value = ~mValue;
		for (uint32_t i = 0; i < size; ++i) {
			value = table[(value ^ data[i]) & 0xFF] ^ (value >> 8);
		}
		mValue = ~value;
	}
	QXBigEndian::Store32(mValue, mDigest);
}
