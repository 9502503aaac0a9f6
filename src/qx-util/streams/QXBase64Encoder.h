#ifndef QX_BASE64_ENCODER_H
#define QX_BASE64_ENCODER_H

#include <cstdint>

// The base64 alphabet (RFC 4648) and its reverse table. Every character
// outside the alphabet, '=' included, decodes as 0, the same as 'A'.
class QXBase64Encoder {
public:
	QXBase64Encoder();

	// four characters from up to three bytes; a short block is padded with '='
	void EncodeBlock(const uint8_t* bytes, uint32_t size, char* characters) const;
	// up to three bytes from four characters; returns how many the block holds
	uint32_t DecodeBlock(const char* characters, uint8_t* bytes) const;

	// The bulk forms of the two above, for whole blocks: 4 characters for each 3
	// bytes. Decoding stops before the first block that holds padding (a
	// block DecodeBlock would give fewer than 3 bytes) and returns how many
	// blocks it decoded.
	void EncodeBlocks(const uint8_t* bytes, uint32_t blocks, char* characters) const;
	uint32_t DecodeWholeBlocks(const char* characters, uint32_t blocks, uint8_t* bytes) const;

private:
	static const char ALPHABET[65];
	uint8_t mReverse[256];
};

#endif
