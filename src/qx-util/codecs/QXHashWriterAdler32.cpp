/*
 * Keeps a running Adler-32 through zlib and stores it big-endian in mDigest at each change.
 * GetHash and GetChecksum therefore agree between updates, and CompleteDigest has nothing left to
 * do.
 */
#include "qx-util/codecs/QXHashWriterAdler32.h"

#include "qx-util/codecs/QXBigEndian.h"

#include <zlib.h>

QXHashWriterAdler32::QXHashWriterAdler32() {
	ResetDigest();
}

QXHashWriterAdler32::~QXHashWriterAdler32() {
	CloseBeforeDestruction();
}

void QXHashWriterAdler32::CompleteDigest() {
}

void QXHashWriterAdler32::ResetDigest() {
	// The Adler-32 of no bytes is 1, not 0.
	mValue = 1;
	QXBigEndian::Store32(mValue, mDigest);
}

uint32_t QXHashWriterAdler32::DigestBlockSize() {
	return 1;
}

uint32_t QXHashWriterAdler32::GetChecksum() {
	return mValue;
}

const uint8_t* QXHashWriterAdler32::GetHash() {
	return mDigest;
}

uint32_t QXHashWriterAdler32::DigestSize() {
	return 4;
}

void QXHashWriterAdler32::UpdateDigest(const void* bytes, uint32_t size) {
	mValue = static_cast<uint32_t>(adler32(mValue, static_cast<const Bytef*>(bytes), size));
	QXBigEndian::Store32(mValue, mDigest);
}
