#include "platform/movie/MoviePlayer.h"

#include "qx-vfs/QXLogOut.h"
#include "qx-vfs/qx_functions.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>

#include <cctype>
#include <cstring>
#include <mutex>

namespace {

// how long a frame waits for a picture it must show (a stepped run's due
// picture, the first one), looking for errors in between
const gint64 kFirstPictureWaitNs = 5 * GST_SECOND;
const gint64 kPollNs = 20 * GST_MSECOND;
// a movie's first picture later than this has no usable timestamps
const double kLatestFirstPicture = 3600.0;
// how long a counted picture lasts when neither the stream nor the picture
// says, and the most pictures a second a stream is taken to say truly
const double kCountedPictureSeconds = 1.0 / 25.0;
const double kLikeliestRate = 120.0;
// bytes the file source hands over at a time when asked for "any"
const guint kReadChunk = 64 * 1024;

bool StartGStreamer(STLString& error) {
	static bool started = false;
	static STLString reason;
	static std::once_flag once;
	std::call_once(once, [] {
		GError* gstError = nullptr;
		started = gst_init_check(nullptr, nullptr, &gstError);
		if (!started) reason = gstError ? gstError->message : "GStreamer did not start";
		if (gstError) g_error_free(gstError);
	});
	if (!started) error = reason;
	return started;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
	for (; *prefix; ++text, ++prefix) {
		if (tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
	}
	return true;
}

int HexValue(char c) {
	if (c >= '0' && c <= '9') return c - '0';
	if (c >= 'a' && c <= 'f') return c - 'a' + 10;
	if (c >= 'A' && c <= 'F') return c - 'A' + 10;
	return -1;
}

// %XX escapes decoded; false for a broken escape or an escaped NUL
bool PercentDecode(const char* text, STLString& out) {
	out.clear();
	for (; *text; ++text) {
		if (*text != '%') {
			out += *text;
			continue;
		}
		const int high = HexValue(text[1]);
		const int low = high < 0 ? -1 : HexValue(text[2]);
		if (low < 0 || (high == 0 && low == 0)) return false;
		out += static_cast<char>(high * 16 + low);
		text += 2;
	}
	return true;
}

// the length of the scheme before the colon, or 0 when the text has none
size_t SchemeLength(const char* url) {
	if (!isalpha(static_cast<unsigned char>(url[0]))) return 0;
	size_t length = 1;
	while (isalnum(static_cast<unsigned char>(url[length])) || url[length] == '+' || url[length] == '-' ||
		url[length] == '.') {
		++length;
	}
	return url[length] == ':' ? length : 0;
}

} // namespace

// The virtual file system's file, read by appsrc's streaming thread; its
// seeks come from whichever thread GStreamer seeks on.
struct MoviePlayer::FileSource {
	std::mutex mutex;
	QXVfsHandle* handle = nullptr;
	int64_t size = 0;

	~FileSource() {
		if (handle) qx_fclose(handle);
	}

	static void NeedData(GstAppSrc* source, guint length, gpointer data) {
		FileSource* self = static_cast<FileSource*>(data);
		const guint wanted = length == static_cast<guint>(-1) || length == 0 || length > kReadChunk ? kReadChunk : length;
		GstBuffer* buffer = gst_buffer_new_allocate(nullptr, wanted, nullptr);
		GstMapInfo map;
		size_t got = 0;
		if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
			std::lock_guard<std::mutex> lock(self->mutex);
			got = qx_fread(map.data, 1, wanted, self->handle);
			gst_buffer_unmap(buffer, &map);
		}
		if (got == 0) {
			gst_buffer_unref(buffer);
			gst_app_src_end_of_stream(source);
			return;
		}
		gst_buffer_set_size(buffer, static_cast<gssize>(got));
		gst_app_src_push_buffer(source, buffer);
	}

	static gboolean SeekData(GstAppSrc*, guint64 offset, gpointer data) {
		FileSource* self = static_cast<FileSource*>(data);
		if (offset > static_cast<guint64>(self->size)) return FALSE;
		std::lock_guard<std::mutex> lock(self->mutex);
		return qx_fseeko(self->handle, static_cast<int64_t>(offset), SEEK_SET) == 0;
	}

	static void Setup(GstElement*, GstElement* element, gpointer data) {
		if (!GST_IS_APP_SRC(element)) return;
		FileSource* self = static_cast<FileSource*>(data);
		GstAppSrc* source = GST_APP_SRC(element);
		gst_app_src_set_stream_type(source, GST_APP_STREAM_TYPE_RANDOM_ACCESS);
		gst_app_src_set_size(source, self->size);
		GstAppSrcCallbacks callbacks = {};
		callbacks.need_data = NeedData;
		callbacks.seek_data = SeekData;
		gst_app_src_set_callbacks(source, &callbacks, self, nullptr);
	}
};

struct MoviePlayer::Pipeline {
	GstElement* playbin = nullptr;
	GstElement* videoSink = nullptr;
	GstBus* bus = nullptr;

	~Pipeline() {
		if (!playbin) return;
		// stops the streaming threads before the file source they read goes
		gst_element_set_state(playbin, GST_STATE_NULL);
		if (bus) gst_object_unref(bus);
		gst_object_unref(videoSink);
		gst_object_unref(playbin);
	}
};

MoviePlayer::Source MoviePlayer::Classify(const char* url, STLString& location) {
	location.clear();
	if (!url) return SOURCE_REFUSED;
	const size_t scheme = SchemeLength(url);
	if (scheme == 4 && StartsWithNoCase(url, "file")) {
		const char* path = url + 5;
		if (path[0] == '/' && path[1] == '/') {
			// only this machine's files: an empty host or localhost
			path += 2;
			if (StartsWithNoCase(path, "localhost")) path += 9;
			if (*path != '/') return SOURCE_REFUSED;
		}
		if (PercentDecode(path, location) && !location.empty()) return SOURCE_FILE;
		location.clear();
		return SOURCE_REFUSED;
	}
	if ((scheme == 4 && StartsWithNoCase(url, "http")) || (scheme == 5 && StartsWithNoCase(url, "https"))) {
		location = url;
		return SOURCE_NETWORK;
	}
	// "name:rest" without "//" is a relative path on this system, as everywhere in the file system
	if (scheme && url[scheme + 1] == '/' && url[scheme + 2] == '/') return SOURCE_REFUSED;
	location = url;
	return SOURCE_FILE;
}

MoviePlayer::MoviePlayer(bool unsynced) : mUnsynced(unsynced) {}

MoviePlayer::~MoviePlayer() {
	Stop();
}

void MoviePlayer::Fail(const char* reason) {
	mFailed = true;
	mError = reason;
}

bool MoviePlayer::Load(const char* url) {
	Stop();
	mFailed = false;
	mError.clear();
	mMissing.clear();
	STLString location;
	const Source source = Classify(url, location);
	if (source == SOURCE_REFUSED) {
		Fail("only paths, file:, http: and https: URLs are played");
		return false;
	}
	std::unique_ptr<FileSource> file;
	if (source == SOURCE_FILE) {
		file.reset(new FileSource());
		file->handle = qx_fopen(location.c_str(), "rb");
		if (!file->handle || qx_fseeko(file->handle, 0, SEEK_END) != 0 || (file->size = qx_ftello(file->handle)) < 0 ||
			qx_fseeko(file->handle, 0, SEEK_SET) != 0) {
			Fail("the movie file does not open");
			return false;
		}
	}

	if (!StartGStreamer(mError)) {
		mFailed = true;
		return false;
	}

	std::unique_ptr<Pipeline> pipeline(new Pipeline());
	pipeline->playbin = gst_element_factory_make("playbin", nullptr);
	pipeline->videoSink = gst_element_factory_make("appsink", nullptr);
	if (!pipeline->playbin || !pipeline->videoSink) {
		if (pipeline->playbin) gst_object_unref(pipeline->playbin);
		if (pipeline->videoSink) gst_object_unref(pipeline->videoSink);
		pipeline->playbin = nullptr;
		Fail("GStreamer's playbin or appsink is missing");
		return false;
	}
	gst_object_ref_sink(pipeline->playbin);
	gst_object_ref_sink(pipeline->videoSink);
	GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGBA");
	// synced, the sink keeps only the newest picture; unsynced, it holds the
	// stream back until the engine clock catches up
	g_object_set(pipeline->videoSink, "caps", caps, "sync", !mUnsynced, "max-buffers", mUnsynced ? 2u : 1u, "drop",
		!mUnsynced, nullptr);
	gst_caps_unref(caps);
	g_object_set(pipeline->playbin, "video-sink", pipeline->videoSink, nullptr);
	if (mUnsynced) {
		GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
		if (audioSink) {
			g_object_set(audioSink, "sync", FALSE, nullptr);
			g_object_set(pipeline->playbin, "audio-sink", audioSink, nullptr);
		}
	}
	if (file) {
		g_signal_connect(pipeline->playbin, "source-setup", G_CALLBACK(FileSource::Setup), file.get());
		g_object_set(pipeline->playbin, "uri", "appsrc://", nullptr);
	} else {
		g_object_set(pipeline->playbin, "uri", location.c_str(), nullptr);
	}
	pipeline->bus = gst_element_get_bus(pipeline->playbin);
	mFile = std::move(file);
	mPipeline = std::move(pipeline);
	if (gst_element_set_state(mPipeline->playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
		Fail("the movie could not be prepared");
	}
	return !mFailed;
}

void MoviePlayer::Play(double now) {
	if (!mPipeline || mPlaying) return;
	mPlaying = true;
	mPlayStart = now;
	if (gst_element_set_state(mPipeline->playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
		Fail("the movie could not be played");
	}
}

void MoviePlayer::Pause(double now) {
	if (!mPipeline || !mPlaying) return;
	mPlaying = false;
	mPlayedTime += now - mPlayStart;
	gst_element_set_state(mPipeline->playbin, GST_STATE_PAUSED);
}

void MoviePlayer::Stop() {
	if (mPendingSample) gst_sample_unref(static_cast<GstSample*>(mPendingSample));
	mPendingSample = nullptr;
	mPendingStart = 0.0;
	mPendingLength = 0.0;
	mSamplesTaken = 0;
	mCountingPictures = false;
	mCountedLength = 0.0;
	mPipeline.reset();
	mFile.reset();
	mPlaying = false;
	mBusEnded = false;
	mPrepared = false;
	mPlayStart = 0.0;
	mPlayedTime = 0.0;
	mShownEnd = 0.0;
	mFrame.clear();
	mFrameWidth = 0;
	mFrameHeight = 0;
	mFrameChanged = false;
}

double MoviePlayer::MovieTime(double now) const {
	return mPlayedTime + (mPlaying ? now - mPlayStart : 0.0);
}

MoviePlayer::Status MoviePlayer::Update(double now) {
	const Status status = Advance(now);
	// prepared, or played to the end, without what was missing: the movie
	// plays on, one of its streams unseen or unheard
	if (status != STATUS_FAILED && !mMissing.empty() && (mPrepared || status == STATUS_ENDED)) {
		QXLogOut::Print("MoviePlayer: the movie plays without a stream: no %s is installed (a GStreamer plugin)\n",
			STLString::printable(mMissing.c_str()).c_str());
		mMissing.clear();
	}
	return status;
}

MoviePlayer::Status MoviePlayer::Advance(double now) {
	if (mFailed) return STATUS_FAILED;
	if (!mPipeline) return STATUS_ENDED;
	ReadBus();
	if (mFailed) return STATUS_FAILED;
	GstAppSink* sink = GST_APP_SINK(mPipeline->videoSink);
	if (!mUnsynced) {
		TakeLatestSample();
		if (mFailed) return STATUS_FAILED;
		return mBusEnded ? STATUS_ENDED : STATUS_RUNNING;
	}
	if (!mPlaying) return STATUS_RUNNING;
	const double movieTime = MovieTime(now);
	TakeDueSamples(movieTime);
	if (mFailed) return STATUS_FAILED;
	gint videoStreams = 0;
	g_object_get(mPipeline->playbin, "n-video", &videoStreams, nullptr);
	const bool drained = gst_app_sink_is_eos(sink) || (mBusEnded && videoStreams == 0);
	return drained && !mPendingSample && movieTime >= mShownEnd ? STATUS_ENDED : STATUS_RUNNING;
}

void MoviePlayer::ReadBus() {
	// every pending message: an error may wait behind any number of others
	const GstMessageType wanted = static_cast<GstMessageType>(
		GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ELEMENT | GST_MESSAGE_ASYNC_DONE);
	while (GstMessage* message = gst_bus_pop_filtered(mPipeline->bus, wanted)) {
		const GstMessageType type = GST_MESSAGE_TYPE(message);
		switch (type) {
		case GST_MESSAGE_ERROR: {
			GError* gstError = nullptr;
			gst_message_parse_error(message, &gstError, nullptr);
			// GStreamer's own words do not say which plugin is missing
			if (!mFailed && !mMissing.empty()) {
				Fail(STLString::printable(("no " + mMissing + " is installed (a GStreamer plugin)").c_str()).c_str());
			}
			if (!mFailed) Fail(gstError ? gstError->message : "the movie failed");
			if (gstError) g_error_free(gstError);
			break;
		}
		case GST_MESSAGE_ELEMENT:
			// posted before the error it leads to, or alone when the rest plays
			if (gst_is_missing_plugin_message(message)) {
				gchar* description = gst_missing_plugin_message_get_description(message);
				if (description) mMissing = description;
				g_free(description);
			}
			break;
		case GST_MESSAGE_EOS: mBusEnded = true; break;
		case GST_MESSAGE_ASYNC_DONE: mPrepared = true; break;
		default: break;
		}
		gst_message_unref(message);
	}
}

void* MoviePlayer::WaitForSample() {
	GstAppSink* sink = GST_APP_SINK(mPipeline->videoSink);
	gint64 waited = 0;
	while (!gst_app_sink_is_eos(sink) && waited < kFirstPictureWaitNs) {
		if (GstSample* sample = gst_app_sink_try_pull_sample(sink, kPollNs)) return sample;
		waited += kPollNs;
		ReadBus();
		if (mFailed) break;
	}
	return nullptr;
}

void MoviePlayer::TakeLatestSample() {
	// a file's first picture is waited for, so even a run of a few quick
	// frames shows the movie; the network's may take long, and the game goes on
	GstSample* latest = mPlaying && !HasFrame() && mFile ? static_cast<GstSample*>(WaitForSample()) : nullptr;
	while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(mPipeline->videoSink), 0)) {
		if (latest) gst_sample_unref(latest);
		latest = sample;
	}
	if (!latest) return;
	ShowSample(latest);
	gst_sample_unref(latest);
}

void MoviePlayer::TakeDueSamples(double movieTime) {
	for (;;) {
		if (!mPendingSample) {
			// the picture must be there before the frame is drawn, however slow the decoder
			mPendingSample = WaitForSample();
			if (!mPendingSample) return;
			TimePendingSample();
		}
		if (mPendingStart > movieTime) return;
		mShownEnd = mPendingStart + mPendingLength;
		ShowSample(mPendingSample);
		gst_sample_unref(static_cast<GstSample*>(mPendingSample));
		mPendingSample = nullptr;
	}
}

void MoviePlayer::TimePendingSample() {
	GstSample* sample = static_cast<GstSample*>(mPendingSample);
	GstBuffer* buffer = gst_sample_get_buffer(sample);
	const GstClockTime pts = buffer ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
	const GstClockTime duration = buffer ? GST_BUFFER_DURATION(buffer) : GST_CLOCK_TIME_NONE;
	const double start = GST_CLOCK_TIME_IS_VALID(pts) ? static_cast<double>(pts) / GST_SECOND : 0.0;
	const double length = GST_CLOCK_TIME_IS_VALID(duration) ? static_cast<double>(duration) / GST_SECOND : 0.0;
	const uint32_t index = mSamplesTaken++;
	if (mCountedLength <= 0.0 && length > 0.0) mCountedLength = length;
	// Some files carry no usable timestamps (MPEG-4 part 2 muxed without
	// them: every picture at 0, or near 2^63 ns). On the real clock the
	// newest picture shows whatever its stamp; here the stamps decide, so
	// such a movie would show nothing: its pictures are counted instead.
	const bool unusable = !GST_CLOCK_TIME_IS_VALID(pts) || (index == 0 && start > kLatestFirstPicture) ||
		(index > 0 && start <= mPendingStart);
	if (!mCountingPictures && !unusable) {
		mPendingStart = start;
		mPendingLength = length;
		return;
	}
	if (!mCountingPictures) {
		mCountingPictures = true;
		// the first length a picture gave, else the stream's rate, which the
		// demuxer may have guessed from the same broken times: only a likely one
		if (mCountedLength <= 0.0) {
			GstVideoInfo info;
			const bool rated = gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && info.fps_n > 0 && info.fps_d > 0;
			const double rate = rated ? static_cast<double>(info.fps_n) / info.fps_d : 0.0;
			mCountedLength = rate >= 1.0 && rate <= kLikeliestRate ? 1.0 / rate : kCountedPictureSeconds;
		}
		QXLogOut::Print("MoviePlayer: the movie's pictures carry no usable times; they are shown one after another, "
						"%.3g s each\n", mCountedLength);
	}
	mPendingLength = mCountedLength;
	mPendingStart = index == 0 ? 0.0 : mPendingStart + mPendingLength;
}

void MoviePlayer::ShowSample(void* sampleData) {
	GstSample* sample = static_cast<GstSample*>(sampleData);
	GstVideoInfo info;
	GstBuffer* buffer = gst_sample_get_buffer(sample);
	if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return;
	GstVideoFrame frame;
	if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
	const uint32_t width = static_cast<uint32_t>(GST_VIDEO_FRAME_WIDTH(&frame));
	const uint32_t height = static_cast<uint32_t>(GST_VIDEO_FRAME_HEIGHT(&frame));
	const size_t rowSize = static_cast<size_t>(width) * 4;
	mFrame.resize(rowSize * height);
	const uint8_t* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
	const size_t stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
	for (uint32_t row = 0; row < height; ++row) memcpy(&mFrame[row * rowSize], pixels + row * stride, rowSize);
	gst_video_frame_unmap(&frame);
	mFrameWidth = width;
	mFrameHeight = height;
	const double pixelAspect = info.par_d > 0 && info.par_n > 0 ? static_cast<double>(info.par_n) / info.par_d : 1.0;
	mDisplayAspect = height ? pixelAspect * width / height : 1.0;
	mFrameChanged = true;
}
