#include "platform/movie/MoviePlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

// What GLib's type system and GStreamer's registry keep for the process.
extern "C" const char* __lsan_default_suppressions() {
	return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\n";
}

TEST(MoviePlayer, OnlyPathsFileAndWebURLsReachThePlayer) {
	const struct {
		const char* url;
		MoviePlayer::Source source;
		const char* location;
	} cases[] = {
		{"intro.ogv", MoviePlayer::SOURCE_FILE, "intro.ogv"},
		{"/games/a/intro.ogv", MoviePlayer::SOURCE_FILE, "/games/a/intro.ogv"},
		// no drive letters here: a colon without "//" is part of a relative name
		{"movies:intro.ogv", MoviePlayer::SOURCE_FILE, "movies:intro.ogv"},
		{"file:///games/a%20b/intro.ogv", MoviePlayer::SOURCE_FILE, "/games/a b/intro.ogv"},
		{"FILE://localhost/x.ogv", MoviePlayer::SOURCE_FILE, "/x.ogv"},
		{"file:/x.ogv", MoviePlayer::SOURCE_FILE, "/x.ogv"},
		{"file:rel/x.ogv", MoviePlayer::SOURCE_FILE, "rel/x.ogv"},
		{"http://127.0.0.1/x.ogv", MoviePlayer::SOURCE_NETWORK, "http://127.0.0.1/x.ogv"},
		{"HTTPS://example.invalid/x.mp4", MoviePlayer::SOURCE_NETWORK, "HTTPS://example.invalid/x.mp4"},
		// a camera, a screen grab, other hosts' files, broken escapes
		{"v4l2:///dev/video0", MoviePlayer::SOURCE_REFUSED, ""},
		{"ximagesrc://", MoviePlayer::SOURCE_REFUSED, ""},
		{"rtsp://10.0.0.1/live", MoviePlayer::SOURCE_REFUSED, ""},
		{"file://otherhost/x.ogv", MoviePlayer::SOURCE_REFUSED, ""},
		{"file:///x%00.ogv", MoviePlayer::SOURCE_REFUSED, ""},
		{"file:///x%4.ogv", MoviePlayer::SOURCE_REFUSED, ""},
		{"file:", MoviePlayer::SOURCE_REFUSED, ""},
	};
	for (const auto& test : cases) {
		STLString location;
		EXPECT_EQ(MoviePlayer::Classify(test.url, location), test.source) << test.url;
		EXPECT_EQ(location, test.location) << test.url;
	}
}

TEST(MoviePlayer, ARefusedOrMissingMovieFailsAtOnce) {
	for (const char* url : {"v4l2:///dev/video0", "no-such-movie.ogv", "file:///no/such/movie.ogv"}) {
		MoviePlayer player(true);
		EXPECT_FALSE(player.Load(url)) << url;
		EXPECT_FALSE(player.Error().empty()) << url;
		EXPECT_EQ(player.Update(0.0), MoviePlayer::STATUS_FAILED) << url;
		EXPECT_FALSE(player.HasFrame()) << url;
	}
}

namespace {

// 1,000 bytes of noise from a fixed seed, in a file of the test's own
std::string NoiseMovie(unsigned seed) {
	std::mt19937 random(seed);
	std::string bytes(1000, '\0');
	for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
	const std::string path = testing::TempDir() + "noise-" + std::to_string(seed) + ".ogv";
	std::ofstream(path, std::ios::binary) << bytes;
	return path;
}

} // namespace

// Noise may typefind as anything, so the error can come after other news on
// the bus: the frame that waits for the first picture must still see it.
TEST(MoviePlayer, AnUndecodableMovieFailsInTheFrameThatWaitsForItsFirstPicture) {
	for (unsigned seed = 1; seed <= 8; ++seed) {
		for (const bool unsynced : {true, false}) {
			const std::string path = NoiseMovie(seed);
			MoviePlayer player(unsynced);
			if (player.Load(path.c_str())) {
				player.Play(0.0);
				EXPECT_EQ(player.Update(0.0), MoviePlayer::STATUS_FAILED) << "seed " << seed << ", unsynced " << unsynced;
			}
			EXPECT_FALSE(player.Error().empty()) << "seed " << seed;
			EXPECT_FALSE(player.HasFrame()) << "seed " << seed;
		}
	}
}
