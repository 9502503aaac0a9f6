#include "platform/movie/MoviePlayer.h"

#include <gtest/gtest.h>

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
