#ifndef MOVIE_PLAYBACK_H
#define MOVIE_PLAYBACK_H

#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <vector>

// One movie, as the host sees it through the movie module (MoviePlayer):
// loaded by URL, played, paused and stopped on the engine clock, its
// pictures taken as RGBA frames once per engine frame.
class MoviePlayback {
public:
	enum Status {
		STATUS_RUNNING,
		STATUS_ENDED,
		STATUS_FAILED,
	};

	virtual ~MoviePlayback() {}

	// Builds the pipeline and prepares it; false, with Error set, when the
	// URL is refused or its file does not open (Update then reports failure).
	virtual bool Load(const char* url) = 0;
	virtual void Play(double now) = 0;
	virtual void Pause(double now) = 0;
	virtual void Stop() = 0;
	virtual bool IsPlaying() const = 0;

	// Reads the player's news and takes the picture due at `now`.
	virtual Status Update(double now) = 0;
	virtual const STLString& Error() const = 0;

	// the latest picture, tightly packed RGBA rows; false before the first
	virtual bool HasFrame() const = 0;
	virtual bool TakeNewFrame() = 0;
	virtual const std::vector<uint8_t>& FramePixels() const = 0;
	virtual uint32_t FrameWidth() const = 0;
	virtual uint32_t FrameHeight() const = 0;
	// the picture's width on screen in units of its height (pixel aspect applied)
	virtual double DisplayAspect() const = 0;
};

// The movie module's entry table.
struct MovieModule {
	// Unsynced, pictures wait for the engine clock and no sound is played
	// (stepped runs); the files are read through the engine's file system.
	MoviePlayback* (*newPlayer)(bool unsynced);
};

extern "C" const MovieModule* KivoMovieModule() __attribute__((weak));

#endif
