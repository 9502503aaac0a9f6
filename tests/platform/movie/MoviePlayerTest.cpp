#include "platform/movie/MoviePlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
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

namespace {

std::string U32(uint32_t value) {
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
	return bytes;
}

std::string U16(uint16_t value) {
	return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

std::string Chunk(const std::string& id, const std::string& body) {
	return id + U32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// An AVI file of ten tenths of a second: 16x16 pictures of a codec no
// plugin knows ("KIVO"), and with `sound` silent 8 kHz PCM beside them.
std::string MovieOfUnknownCodec(bool sound) {
	const uint32_t frames = 10;
	const uint32_t rate = 8000;
	const std::string avih = U32(100000) + U32(0) + U32(0) + U32(0x10) + U32(frames) + U32(0) + U32(sound ? 2 : 1) +
		U32(0) + U32(16) + U32(16) + std::string(16, '\0');
	// type, handler, flags, priority and language, initial frames, scale,
	// rate, start, length, buffer size, quality, sample size, frame rectangle
	const auto header = [](const char* type, const char* handler, uint32_t scale, uint32_t perSecond, uint32_t length,
							uint32_t sampleSize) {
		return std::string(type) + std::string(handler, 4) + U32(0) + U32(0) + U32(0) + U32(scale) + U32(perSecond) +
			U32(0) + U32(length) + U32(0) + U32(UINT32_MAX) + U32(sampleSize) + std::string(8, '\0');
	};
	const std::string video = Chunk("LIST", "strl" + Chunk("strh", header("vids", "KIVO", 1, 10, frames, 0)) +
		Chunk("strf", U32(40) + U32(16) + U32(16) + U16(1) + U16(24) + "KIVO" + U32(768) + std::string(16, '\0')));
	const std::string audio = Chunk("LIST", "strl" + Chunk("strh", header("auds", "\0\0\0\0", 2, 2 * rate, rate, 2)) +
		Chunk("strf", U16(1) + U16(1) + U32(rate) + U32(2 * rate) + U16(2) + U16(16)));
	std::string movi = "movi";
	std::string index;
	for (uint32_t i = 0; i < frames; ++i) {
		index += "00dc" + U32(0x10) + U32(static_cast<uint32_t>(movi.size())) + U32(64);
		movi += Chunk("00dc", std::string(64, '\x11'));
		if (!sound) continue;
		index += "01wb" + U32(0x10) + U32(static_cast<uint32_t>(movi.size())) + U32(rate / 5);
		movi += Chunk("01wb", std::string(rate / 5, '\0'));
	}
	const std::string body = "AVI " + Chunk("LIST", "hdrl" + Chunk("avih", avih) + video + (sound ? audio : "")) +
		Chunk("LIST", movi) + Chunk("idx1", index);
	return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}

} // namespace

// GStreamer's own error says only that a plugin is missing, and a movie
// whose sound it can play goes on silently without its pictures: either
// way the missing decoder is named.
TEST(MoviePlayer, AMissingDecoderIsNamed) {
	const char* const kNamed = "no video/x-avi-unknown decoder is installed (a GStreamer plugin)";
	const std::string path = testing::TempDir() + "unknown-codec.avi";
	std::ofstream(path, std::ios::binary) << MovieOfUnknownCodec(false);
	for (const bool unsynced : {true, false}) {
		MoviePlayer player(unsynced);
		if (player.Load(path.c_str())) {
			player.Play(0.0);
			EXPECT_EQ(player.Update(0.0), MoviePlayer::STATUS_FAILED) << unsynced;
		}
		EXPECT_EQ(std::string(player.Error()), kNamed) << unsynced;
	}

	const std::string withSound = testing::TempDir() + "unknown-codec-with-sound.avi";
	std::ofstream(withSound, std::ios::binary) << MovieOfUnknownCodec(true);
	// unsynced, the sound goes to no device
	MoviePlayer player(true);
	testing::internal::CaptureStdout();
	ASSERT_TRUE(player.Load(withSound.c_str()));
	player.Play(0.0);
	// the news is read as the movie prepares and plays, a frame at a time
	MoviePlayer::Status status = MoviePlayer::STATUS_RUNNING;
	for (int frame = 0; frame < 40 && status == MoviePlayer::STATUS_RUNNING; ++frame) status = player.Update(frame * 0.1);
	const std::string log = testing::internal::GetCapturedStdout();
	EXPECT_EQ(status, MoviePlayer::STATUS_ENDED) << player.Error();
	EXPECT_EQ(log, std::string("MoviePlayer: the movie plays without a stream: ") + kNamed + "\n");
}
