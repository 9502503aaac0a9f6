/*
 * Checks the Adler-32, CRC-32 and Whirlpool writers, which digest bytes as they pass through to an
 * optional target stream. The order of calls is Open, then SetHMACKey if a key is wanted, then any
 * number of WriteBytes, then Close, after which the digest can be read. Expected values come from
 * zlib, from published vectors and from OpenSSL, so the writers aren't merely compared with
 * themselves. The later tests cover the edges of that order: a key set too early, a target that
 * takes fewer bytes than offered, writes after Close, and opening again.
 */
#include "qx-util/streams/QXByteStream.h"
#include "qx-util/codecs/QXHashWriterAdler32.h"
#include "qx-util/codecs/QXHashWriterCRC32.h"
#include "qx-util/codecs/QXHashWriterWhirlpool.h"
#include "qx-util/streams/QXMemStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Writes the high half of each byte first, so 0xCB becomes "cb" and the text reads in the order of
// the digest bytes.
std::string Hex(const uint8_t* bytes, uint32_t size) {
	static const char DIGITS[] = "0123456789abcdef";
	std::string text;
	for (uint32_t i = 0; i < size; ++i) {
		text += DIGITS[bytes[i] >> 4];
		text += DIGITS[bytes[i] & 15];
	}
	return text;
}

std::string Digest(QXHashWriter& writer) {
	return Hex(writer.GetHash(), writer.DigestSize());
}

// A null key gives the plain hash. The key is set between Open and the first write, because a
// closed writer ignores it and HMAC has to digest the padded key ahead of the message.
std::string WhirlpoolOf(const std::string& message, const std::string* key = nullptr) {
	QXHashWriterWhirlpool writer;
	writer.Open(nullptr);
	if (key) writer.SetHMACKey(key->data(), static_cast<uint32_t>(key->size()));
	writer.WriteBytes(message.data(), static_cast<uint32_t>(message.size()));
	writer.Close();
	return Digest(writer);
}

} // namespace

TEST(HashWriter, EmptyChecksumsStartAtTheirInitialValues) {
	QXHashWriterAdler32 adler;
	adler.Open(nullptr);
	adler.Close();
	// Adler-32 of nothing is 1, since its low sum starts at 1 and its high sum at 0. CRC-32 of
	// nothing is 0. The digest text shows that the four bytes are stored with the most significant
	// first.
	EXPECT_EQ(adler.GetChecksum(), 1u);
	EXPECT_EQ(Digest(adler), "00000001");

	QXHashWriterCRC32 crc;
	crc.Open(nullptr);
	crc.Close();
	EXPECT_EQ(crc.GetChecksum(), 0u);
	EXPECT_EQ(Digest(crc), "00000000");
}

TEST(HashWriter, CRC32OfTheDigitsIsTheCheckValueInBothVariants) {
	for (uint32_t variant : { QXHashWriterCRC32::VARIANT_TABLE, QXHashWriterCRC32::VARIANT_ZLIB }) {
		QXHashWriterCRC32 crc;
		crc.SetVariant(variant);
		crc.Open(nullptr);
		crc.WriteBytes("123456789", 9);
		crc.Close();
		EXPECT_EQ(crc.GetChecksum(), 0xCBF43926u) << "variant " << variant;
		EXPECT_EQ(Digest(crc), "cbf43926") << "variant " << variant;
	}
}

TEST(HashWriter, ChecksumsMatchZlibOverPiecewiseWrites) {
	std::vector<uint8_t> data(5000);
	// The shifted term changes the values every 32 bytes, so the pattern doesn't simply repeat
	// every 256 bytes and a piece digested out of place would show.
	for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 5));
	// The starting values differ: zlib's crc32 begins at 0 and adler32 at 1.
	const uint32_t expectedCRC = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
	const uint32_t expectedAdler = static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));

	QXHashWriterCRC32 crcTable;
	QXHashWriterCRC32 crcZlib;
	crcZlib.SetVariant(QXHashWriterCRC32::VARIANT_ZLIB);
	QXHashWriterAdler32 adler;
	QXHashWriter* writers[] = { &crcTable, &crcZlib, &adler };
	for (QXHashWriter* writer : writers) {
		writer->Open(nullptr);
		// Pieces of 333 bytes make fifteen full writes, 4995 bytes, and a last one of 5. The state
		// carried from one write to the next must give the same result as a single pass.
		for (size_t at = 0; at < data.size(); at += 333) {
			writer->WriteBytes(data.data() + at, static_cast<uint32_t>(std::min<size_t>(333, data.size() - at)));
		}
		writer->Close();
	}
	EXPECT_EQ(crcTable.GetChecksum(), expectedCRC);
	EXPECT_EQ(crcZlib.GetChecksum(), expectedCRC);
	EXPECT_EQ(adler.GetChecksum(), expectedAdler);
}

// The table variant folds sixteen bytes at a time and the rest one by one:
// every start and length around that keeps zlib's value.
TEST(HashWriter, CRC32TableVariantMatchesZlibAtEveryStartAndLength) {
	std::vector<uint8_t> data(80);
	for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 151 + 89);
	// Starts 0 to 15 cover each offset within a group of sixteen. From start 0 the lengths reach
	// 80, five whole groups; from start 15 they reach 65, four groups and a single byte left over.
	for (uint32_t start = 0; start < 16; ++start) {
		for (uint32_t length = 0; start + length <= data.size(); ++length) {
			QXHashWriterCRC32 crc;
			crc.Open(nullptr);
			crc.WriteBytes(data.data() + start, length);
			crc.Close();
			ASSERT_EQ(crc.GetChecksum(), static_cast<uint32_t>(crc32(0, data.data() + start, length)))
				<< length << " bytes from " << start;
		}
	}
}

// ISO/IEC 10118-3 vectors (the same that `openssl dgst -whirlpool` gives)
TEST(HashWriter, WhirlpoolMatchesThePublishedVectors) {
	struct Case {
		std::string message;
		const char* digest;
	};
	// The lengths exercise the padding. A block is 64 bytes and the padding needs one marker byte
	// and a 32-byte length, so the 26-letter message fits one block (26 + 1 + 32 = 59), while the
	// 32-byte one needs 65 and spills into a second. The 80-byte message already fills more than
	// one block by itself.
	const Case cases[] = {
		{ "", "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a73e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3" },
		{ "a", "8aca2602792aec6f11a67206531fb7d7f0dff59413145e6973c45001d0087b42d11bc645413aeff63a42391a39145a591a92200d560195e53b478584fdae231a" },
		{ "abc", "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5" },
		{ "message digest", "378c84a4126e2dc6e56dcc7458377aac838d00032230f53ce1f5700c0ffb4d3b8421557659ef55c106b4b52ac5a4aaa692ed920052838f3362e86dbd37a8903e" },
		{ "abcdefghijklmnopqrstuvwxyz", "f1d754662636ffe92c82ebb9212a484a8d38631ead4238f5442ee13b8054e41b08bf2a9251c30b6a0b8aae86177ab4a6f68f673e7207865d5d9819a3dba4eb3b" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "dc37e008cf9ee69bf11f00ed9aba26901dd7c28cdec066cc6af42e40f82f3a1e08eba26629129d8fb7cb57211b9281a65517cc879d7b962142c65f5a7af01467" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890", "466ef18babb0154d25b9d38a6414f5c08784372bccb204d6549c4afadb6014294d5bd8df2a6c44e538cd047b2681a51a2c60481e88c5a20b2c2a80cf3a9a083b" },
		{ "abcdbcdecdefdefgefghfghighijhijk", "2a987ea40f917061f5d6f0a0e4644f488a7a5a52deee656207c562f988e95c6916bdc8031bc5be1b7b947639fe050b56939baaa0adff9ae6745b7b181c3be3fd" },
		{ std::string(1000000, 'a'), "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af51fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(WhirlpoolOf(c.message), c.digest) << "message of " << c.message.size() << " bytes";
	}
}

TEST(HashWriter, WhirlpoolOfManySmallWritesEqualsOneWrite) {
	// 1000 bytes are fifteen blocks of 64 and 40 bytes more, so single-byte writes fill the block
	// buffer repeatedly and leave it partly full at Close.
	const std::string message(1000, 'q');
	QXHashWriterWhirlpool writer;
	writer.Open(nullptr);
	for (char c : message) writer.WriteBytes(&c, 1);
	writer.Close();
	EXPECT_EQ(Digest(writer), WhirlpoolOf(message));
}

// expected values from `openssl dgst -whirlpool -hmac KEY`
TEST(HashWriter, HMACWhirlpoolMatchesOpenSSL) {
	const std::string shortKey = "key";
	EXPECT_EQ(WhirlpoolOf("The quick brown fox jumps over the lazy dog", &shortKey),
		"7f7192e3a155cb6a8171584ba146882f26821658112dfd2601272db013517a31e573637d146584596f86a884eb0decc9514dde000ecf2476dc5d436a92197527");
	const std::string secret = "secret";
	EXPECT_EQ(WhirlpoolOf("", &secret),
		"2c4f137d8b70e7be2f6f460a098c7eb7c9c0c7862d82fc69a8b3bfa04b9f34b21bc0dcc50c028cb7113dc92a00cd1bc55fb392f643deee06ac2100e4d3e60345");
	// 100 bytes exceed the 64-byte block, so this key is hashed first; the two keys above are
	// shorter and are used as they are.
	const std::string longKey(100, 'k');
	EXPECT_EQ(WhirlpoolOf("message", &longKey),
		"fcb036dee26e99c3606195583df004e7d627480721bb6fb9b05d3f7a16b315e985e11b82a6ad039cb9ed065c3152ca99ead5887028f6bd36796c2a83956489cb");
}

TEST(HashWriter, LongHMACKeyIsShortenedToItsDigest) {
	const std::string longKey(100, 'z');
	QXHashWriterWhirlpool keyHash;
	keyHash.Open(nullptr);
	keyHash.WriteBytes(longKey.data(), 100);
	keyHash.Close();
	// The length is given because a binary digest may contain zero bytes, which would cut a plain
	// C string short. At 64 bytes the digest exactly fills a block, so as a key it isn't hashed a
	// second time.
	const std::string shortened(reinterpret_cast<const char*>(keyHash.GetHash()), 64);

	EXPECT_EQ(WhirlpoolOf("payload", &longKey), WhirlpoolOf("payload", &shortened));
}

// The checksums have a one-byte block and a four-byte digest: a key longer
// than one byte is shortened to four digest bytes, of which only the first fits.
TEST(HashWriter, HMACOverChecksumKeepsOnlyTheBlockOfAShortenedKey) {
	using Checksum = uLong (*)(uLong, const Bytef*, uInt);
	const uint8_t key[] = { 'k', 'e', 'y', '!' };
	const uint8_t message[] = { 'h', 'e', 'l', 'l', 'o' };
	// Rebuilds HMAC by hand from zlib's functions, where passing an earlier result as the first
	// argument continues that checksum, as if the inputs were joined. For Adler-32 the key "key!"
	// has the checksum 0x03F2016B, so the key byte is 0x03, the inner pad 0x03 ^ 0x36 = 0x35 and
	// the outer pad 0x03 ^ 0x5C = 0x5F. The inner checksum is fed to the outer pass with its most
	// significant byte first, as the writers store it.
	auto expectedHMAC = [&](Checksum checksum, uLong start) {
		const uint8_t keyByte = static_cast<uint8_t>(checksum(start, key, 4) >> 24);
		const uint8_t innerPad = keyByte ^ 0x36;
		const uLong inner = checksum(checksum(start, &innerPad, 1), message, 5);
		const uint8_t innerBytes[] = { uint8_t(inner >> 24), uint8_t(inner >> 16), uint8_t(inner >> 8), uint8_t(inner) };
		const uint8_t outerPad = keyByte ^ 0x5C;
		return static_cast<uint32_t>(checksum(checksum(start, &outerPad, 1), innerBytes, 4));
	};

	QXHashWriterCRC32 crc;
	QXHashWriterAdler32 adler;
	QXHashWriter* writers[] = { &crc, &adler };
	for (QXHashWriter* writer : writers) {
		writer->Open(nullptr);
		writer->SetHMACKey(key, 4);
		writer->WriteBytes(message, 5);
		writer->Close();
	}
	EXPECT_EQ(crc.GetChecksum(), expectedHMAC(crc32, 0));
	EXPECT_EQ(adler.GetChecksum(), expectedHMAC(adler32, 1));
}

TEST(HashWriter, SetHMACKeyOnAClosedWriterIsIgnored) {
	QXHashWriterWhirlpool writer;
	writer.SetHMACKey("key", 3);
	// The literal fixes the unkeyed digest of "abc" independently of the helper. The comparison at
	// the end then shows that the early key left no trace after Open.
	EXPECT_EQ(WhirlpoolOf("abc"), "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5");
	writer.Open(nullptr);
	writer.WriteBytes("abc", 3);
	writer.Close();
	EXPECT_EQ(Digest(writer), WhirlpoolOf("abc"));
}

TEST(HashWriter, PassesBytesToItsTargetAndDigestsOnlyWhatTheTargetTook) {
	QXMemStream passed;
	QXHashWriterCRC32 withTarget;
	withTarget.Open(&passed);
	EXPECT_EQ(withTarget.GetCapabilities(), static_cast<uint32_t>(QXStream::CAPS_WRITE));
	EXPECT_EQ(withTarget.WriteBytes("123456789", 9), 9u);
	withTarget.Close();
	EXPECT_EQ(passed.GetLength(), 9u);
	EXPECT_EQ(withTarget.GetChecksum(), 0xCBF43926u);

	uint8_t room[10];
	QXByteStream small;
	// The target has room for ten bytes and starts empty. Of the twenty offered it takes ten, and
	// the checksum must cover just "abcdefghij", so that the digest describes what really arrived.
	small.SetBuffer(room, sizeof(room), 0);
	QXHashWriterCRC32 refused;
	refused.Open(&small);
	EXPECT_EQ(refused.WriteBytes("abcdefghijklmnopqrst", 20), 10u);
	refused.Close();
	EXPECT_EQ(refused.GetChecksum(), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("abcdefghij"), 10)));

	QXHashWriterCRC32 alone;
	alone.Open(nullptr);
	// Without a target the writer reports no capabilities, yet it still digests what it is given.
	// Capabilities of 0 therefore don't tell a closed writer from one that was opened alone.
	EXPECT_EQ(alone.GetCapabilities(), 0u);
	alone.WriteBytes("123456789", 9);
	alone.Close();
	EXPECT_EQ(alone.GetChecksum(), 0xCBF43926u);
}

TEST(HashWriter, ClosedWriterKeepsItsDigestAndRefusesWrites) {
	QXHashWriterWhirlpool writer;
	EXPECT_EQ(writer.WriteBytes("abc", 3), 0u) << "never opened";
	writer.Open(nullptr);
	writer.SetHMACKey("key", 3);
	writer.WriteBytes("abc", 3);
	writer.Close();
	const std::string first = Digest(writer);
	// A second Close must not finish the digest again; with a key set, that would run the outer
	// HMAC pass over its own result.
	writer.Close();
	EXPECT_EQ(Digest(writer), first);
	EXPECT_EQ(writer.WriteBytes("more", 4), 0u);
	EXPECT_EQ(Digest(writer), first);

	// the checksums rewrite their digest on every update, and a write after
	// Close must neither reach the old target nor move the checksum
	QXMemStream target;
	QXHashWriterCRC32 crc;
	crc.Open(&target);
	crc.WriteBytes("123456789", 9);
	crc.Close();
	EXPECT_EQ(crc.WriteBytes("0", 1), 0u);
	EXPECT_EQ(crc.GetChecksum(), 0xCBF43926u);
	EXPECT_EQ(Hex(crc.GetHash(), 4), "cbf43926");
	EXPECT_EQ(target.GetLength(), 9u);

	// Opening again starts a fresh digest and drops the key "key" from before, so the result
	// equals the unkeyed one.
	writer.Open(nullptr);
	writer.WriteBytes("abc", 3);
	writer.Close();
	EXPECT_EQ(Digest(writer), WhirlpoolOf("abc"));
}
