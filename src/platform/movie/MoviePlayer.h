#ifndef MOVIE_PLAYER_H
#define MOVIE_PLAYER_H

#include "platform/movie/MoviePlayback.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <memory>
#include <vector>

// One movie through GStreamer's playbin: its pictures arrive as RGBA
// frames that the caller takes once per engine frame. Paths and file: URLs
// are read through the virtual file system; http and https go to playbin;
// nothing else reaches it. Main thread only, apart from GStreamer's own
// streaming threads.
class MoviePlayer : public MoviePlayback {
public:
	enum Source {
		SOURCE_FILE,
		SOURCE_NETWORK,
		SOURCE_REFUSED,
	};

	// What a URL text names: a virtual file system path (location the path)
	// or a web address (location the URL as given); refused otherwise.
	static Source Classify(const char* url, STLString& location);

	// Unsynced, the sinks run as fast as they can and each picture waits
	// until the engine clock passed to Update reaches its time, so a stepped
	// run sees the same pictures every time.
	explicit MoviePlayer(bool unsynced);
	~MoviePlayer() override;
	MoviePlayer(const MoviePlayer&) = delete;
	MoviePlayer& operator=(const MoviePlayer&) = delete;

	bool Load(const char* url) override;
	void Play(double now) override;
	void Pause(double now) override;
	void Stop() override;
	bool IsPlaying() const override { return mPlaying; }

	Status Update(double now) override;
	const STLString& Error() const override { return mError; }

	bool HasFrame() const override { return mFrameWidth > 0; }
	bool TakeNewFrame() override {
		const bool fresh = mFrameChanged;
		mFrameChanged = false;
		return fresh;
	}
	const std::vector<uint8_t>& FramePixels() const override { return mFrame; }
	uint32_t FrameWidth() const override { return mFrameWidth; }
	uint32_t FrameHeight() const override { return mFrameHeight; }
	double DisplayAspect() const override { return mDisplayAspect; }

	struct FileSource;
	struct Pipeline;

private:
	// Update's work: the news from the bus and the due picture
	Status Advance(double now);
	// errors, missing plugins, the end of the preparing and of the movie from the bus
	void ReadBus();
	// the next sample, waited for a while; null at the end, on an error or after the wait
	void* WaitForSample();
	void TakeLatestSample();
	void TakeDueSamples(double movieTime);
	// unsynced: when the pending sample starts and how long it lasts, in movie time
	void TimePendingSample();
	void ShowSample(void* sample);
	double MovieTime(double now) const;
	void Fail(const char* reason);

	bool mUnsynced;
	bool mPlaying = false;
	bool mFailed = false;
	bool mBusEnded = false;
	// the pipeline prepared (its first pictures and sound ready, or none to come)
	bool mPrepared = false;
	double mPlayStart = 0.0;
	double mPlayedTime = 0.0;
	// unsynced: the sample taken from the sink but not yet due, and the end
	// of the picture on screen, in movie time
	void* mPendingSample = nullptr;
	double mPendingStart = 0.0;
	double mPendingLength = 0.0;
	double mShownEnd = 0.0;
	// unsynced: pictures taken so far; once their timestamps proved unusable
	// (none, standing still, or far past the start), they are counted at the
	// stream's rate instead
	uint32_t mSamplesTaken = 0;
	bool mCountingPictures = false;
	double mCountedLength = 0.0;
	std::unique_ptr<Pipeline> mPipeline;
	std::unique_ptr<FileSource> mFile;
	std::vector<uint8_t> mFrame;
	uint32_t mFrameWidth = 0;
	uint32_t mFrameHeight = 0;
	double mDisplayAspect = 1.0;
	bool mFrameChanged = false;
	STLString mError;
	// the decoder GStreamer reported missing, until the movie fails or plays without it
	STLString mMissing;
};

#endif
