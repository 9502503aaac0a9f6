#ifndef KIVO_RUN_H
#define KIVO_RUN_H

#include "kivo-app/KivoHostOptions.h"

#include <cstdint>
#include <functional>

class KIVOImage;
class KivoView;
struct AKUIosApplication;

// One run of the engine, a game's (in a window or headless) and a script's
// alike, from the options: what a run does at its start, at each frame and
// at its end. The two hosts (KivoAppDelegate, KivoRunner) differ only in
// their window (SDL's set-up, the view they make), what they tell the game
// of itself, their services and their event pump; they call, in order:
// BeginProcess, then Start once their view is made, then around their
// first script a RunFrame for each frame, then KivoEnding::Run with the
// screenshot.
class KivoRun {
public:
	// the seed of a stepped run that names none, so that it repeats
	static const uint32_t kSteppedRunSeed = 0;

	explicit KivoRun(const KivoHostOptions& options) : mOptions(options) {}
	KivoRun(const KivoRun&) = delete;
	KivoRun& operator=(const KivoRun&) = delete;

	// Before the host's own set-up (SDL's, the view's): a stepped run's
	// frozen clock and silent audio (it sees and hears only the time it is
	// given, from the moment the simulation is made), the signals' handlers
	// with the host's last try (see KivoSignals; null for none) and the
	// engine's process.
	static void BeginProcess(const KivoHostOptions& options, void (*lastTry)());
	// Once the host has made its view (with a GL context or without): the
	// engine context with every module, set up for the view's screen and
	// the application's services, the Lua code a signal stops, the random
	// sources and the arg table as the lua interpreter sets it, the script
	// (or folder) at argv[scriptIndex].
	void Start(KivoView& view, const AKUIosApplication& application, int argc, char** argv, int scriptIndex);

	// One frame: the clock stepped (a stepped run), the touches, keys,
	// pointer, buttons and wheel the options give this frame queued, its
	// location fixes to the view's observer, then what the host's own
	// devices read (`hostInput`, may be empty), the simulation's step and
	// the render.
	void RunFrame(KivoView& view, const std::function<void()>& hostInput = nullptr);
	// frames run so far
	uint32_t FrameCount() const { return mFrame; }
	// a frame was drawn: one ran in a view with a GL context
	bool Rendered() const { return mDraws && mFrame > 0; }

	// The screenshot the options name: `frame` (a frame read back before
	// its present), else the default frame buffer as the last frame left
	// it, as a PNG. False, with the reason on standard error, when no frame
	// was rendered or the file fails.
	bool WriteScreenshot(const KIVOImage* frame = nullptr) const;

private:
	void SetArgTable(int argc, char** argv, int scriptIndex) const;
	// The C library's source (rand, which particles and Lua's math.random
	// draw from) and the context's SFMT source from the seed of the options;
	// a stepped run without one takes kSteppedRunSeed.
	void SeedRandomSources() const;
	void QueueInputs() const;
	void FeedLocationFixes(KivoView& view) const;

	const KivoHostOptions& mOptions;
	uint32_t mFrame = 0;
	double mClock = 0.0;
	// the view had a GL context to draw in at the start
	bool mDraws = false;
};

#endif
