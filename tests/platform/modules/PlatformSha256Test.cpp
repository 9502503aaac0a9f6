#include "platform/modules/PlatformSha256.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <string>

namespace {

std::string Digest(PlatformSha256::Rounds rounds, const std::string& bytes, size_t piece) {
	PlatformSha256 hash(rounds);
	for (size_t at = 0; at < bytes.size(); at += piece) hash.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
	return hash.HexDigest();
}

} // namespace

// Both the extensions' rounds (where the processor has them) and the
// portable ones give GLib's digest for every length about the block and
// padding edges, whatever pieces the bytes come in.
TEST(PlatformSha256, AgreesWithGLibAtEveryEdge) {
	std::string bytes;
	for (size_t index = 0; index < 70000; ++index) bytes += static_cast<char>((index * 131 + index / 7) & 0xFF);
	for (const size_t length : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65536, 70000}) {
		const std::string prefix = bytes.substr(0, length);
		gchar* expected = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(prefix.data()),
			prefix.size());
		for (const auto rounds : {PlatformSha256::Rounds::FASTEST, PlatformSha256::Rounds::PORTABLE}) {
			for (const size_t piece : {size_t(1), size_t(7), size_t(64), size_t(100), size_t(70000)}) {
				EXPECT_EQ(Digest(rounds, prefix, piece), expected) << length << " bytes in pieces of " << piece;
			}
		}
		g_free(expected);
	}
	EXPECT_EQ(Digest(PlatformSha256::Rounds::FASTEST, "abc", 3),
		"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
