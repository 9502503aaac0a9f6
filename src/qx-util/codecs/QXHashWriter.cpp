#include "qx-util/codecs/QXHashWriter.h"

#include "qx-vfs/qx_functions.h"

#include <algorithm>
#include <cstring>
#include <vector>

QXHashWriter::QXHashWriter() :
	mOpen(false),
	mTarget(nullptr),
	mHMACKey(nullptr),
	mCursor(0) {
}

QXHashWriter::~QXHashWriter() {
	// the kinds have closed already; this only releases a key left behind
	qx_free(mHMACKey);
}

uint32_t QXHashWriter::GetCapabilities() {
	return mTarget ? CAPS_WRITE : 0;
}

uint32_t QXHashWriter::GetCursor() {
	return mCursor;
}

uint32_t QXHashWriter::GetLength() {
	return mCursor;
}

uint32_t QXHashWriter::GetChecksum() {
	return 0;
}

uint32_t QXHashWriter::WriteBytes(const void* buffer, uint32_t size) {
	// a closed digest is final: later bytes would change what Close reported
	if (!mOpen) return 0;
	// only what the target took is digested
	if (mTarget) size = mTarget->WriteBytes(buffer, size);
	if (size > 0) UpdateDigest(buffer, size);
	mCursor += size;
	return size;
}

bool QXHashWriter::Open(QXStream* target) {
	Close();
	ResetDigest();
	mTarget = target;
	mOpen = true;
	mCursor = 0;
	return true;
}

void QXHashWriter::SetHMACKey(const void* key, uint32_t keySize) {
	if (!mOpen) return;

	const uint32_t blockSize = DigestBlockSize();
	std::vector<uint8_t> shortened;
	if (keySize > blockSize) {
		ResetDigest();
		UpdateDigest(key, keySize);
		CompleteDigest();
		shortened.assign(GetHash(), GetHash() + DigestSize());
		ResetDigest();
		key = shortened.data();
		keySize = static_cast<uint32_t>(shortened.size());
	}

	qx_free(mHMACKey);
	mHMACKey = static_cast<uint8_t*>(qx_calloc(blockSize, 1));
	if (!mHMACKey) return;
	// The checksums have a one-byte block but a four-byte digest, so a
	// shortened key is longer than the block: only the block's worth is used.
	memcpy(mHMACKey, key, std::min(keySize, blockSize));

	std::vector<uint8_t> innerPad(mHMACKey, mHMACKey + blockSize);
	for (uint8_t& byte : innerPad) byte ^= 0x36;
	UpdateDigest(innerPad.data(), blockSize);
}

void QXHashWriter::Close() {
	if (mOpen) CompleteDigest();

	if (mHMACKey) {
		const uint32_t blockSize = DigestBlockSize();
		std::vector<uint8_t> outerPad(mHMACKey, mHMACKey + blockSize);
		for (uint8_t& byte : outerPad) byte ^= 0x5C;
		const std::vector<uint8_t> inner(GetHash(), GetHash() + DigestSize());

		ResetDigest();
		UpdateDigest(outerPad.data(), blockSize);
		UpdateDigest(inner.data(), static_cast<uint32_t>(inner.size()));
		CompleteDigest();

		qx_free(mHMACKey);
		mHMACKey = nullptr;
	}

	mTarget = nullptr;
	mOpen = false;
}
