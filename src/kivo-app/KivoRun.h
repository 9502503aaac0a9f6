#ifndef KIVO_RUN_H
#define KIVO_RUN_H

#include "kivo-app/KivoEnding.h"
#include "kivo-app/KivoHostOptions.h"

#include <cstdint>
#include <functional>

class KIVOImage;
class KivoView;

// One run of the engine, a game's (in a window or headless) and a script's
// alike, from the options: what a run does at its start, at each frame and
// at its end. The two hosts (KivoAppDelegate, KivoRunner) differ only in
// their window and their event pump, which call these in order:
// start-up (SetArgTable, SeedRandomSources, around the first script), a
// RunFrame for each frame, then End with the host's screenshot.
class KivoRun {
public:
	// the seed of a stepped run that names none, so that it repeats
	static const uint32_t kSteppedRunSeed = 0;

	explicit KivoRun(const KivoHostOptions& options) : mOptions(options) {}
	KivoRun(const KivoRun&) = delete;
	KivoRun& operator=(const KivoRun&) = delete;

	// start-up
	// arg as the lua interpreter sets it: the script (or folder) at 0
	static void SetArgTable(int argc, char** argv, int scriptIndex);
	// The C library's source (rand, which particles and Lua's math.random
	// draw from) and the context's SFMT source from the seed of the options;
	// a stepped run without one takes kSteppedRunSeed.
	void SeedRandomSources() const;

	// One frame: the clock stepped (a stepped run), the touches, keys,
	// pointer, buttons and wheel the options give this frame queued, its
	// location fixes to the view's observer, then what the host's own
	// devices read (`hostInput`, may be empty), the simulation's step and
	// the render.
	void RunFrame(KivoView& view, const std::function<void()>& hostInput = nullptr);
	// frames run so far
	uint32_t FrameCount() const { return mFrame; }

	// the screenshot: the default frame buffer as a PNG; false, with the
	// reason on standard error, without a rendered frame or when the file fails
	static bool WriteScreenshot(const char* fileName, bool rendered);
	static bool WriteImage(const char* fileName, const KIVOImage& image);

	// The ending, once the loop is over; false when it failed the run.
	static bool End(const KivoEnding::Steps& steps) { return KivoEnding::Run(steps); }

private:
	void QueueInputs() const;
	void FeedLocationFixes(KivoView& view) const;

	const KivoHostOptions& mOptions;
	uint32_t mFrame = 0;
	double mClock = 0.0;
};

#endif
