#ifndef KIVO_RUNNER_H
#define KIVO_RUNNER_H

#include "qx-util/STLString.h"

#include <cstdint>
#include <vector>

class EGLHeadlessContext;

// `kivo [options] script.lua [args...]`: one engine context with every
// module built so far, set up as a host sets it up, the script run in it
// with the global arg table set as the lua interpreter sets it, then a
// number of simulation updates for hosts and tests without a window.
class KivoRunner {
public:
	// The process exit status: 0 when the script ran, 1 when it could not be
	// loaded, raised an error (in its main chunk or in onFinish) or its
	// screenshot was not written, 2 for a bad command line; a script that
	// calls os.exit ends the process with its own code.
	static int Main(int argc, char** argv);

private:
	// a touch queued right before the update of its frame
	struct Touch {
		uint32_t frame;
		uint32_t id;
		float x;
		float y;
		bool down;
	};

	struct Options {
		uint32_t frames = 0;
		// seconds the frozen clock moves before each update; 0 runs the real clock
		double step = 0.0;
		// stepped frames render into a headless GL context
		bool gl = true;
		// the platform URL back end is offered too, its queue run after each frame
		bool platformUrl = false;
		std::vector<Touch> touches;
		// where the last frame goes as a PNG; empty for none
		STLString screenshot;
	};

	static void PrintUsage(const char* program);
	// Reads the option at argv[index] (and its value), advancing index;
	// false, with the reason printed, for a bad one.
	static bool ReadValueOption(int argc, char** argv, int& index, Options& options);
	static bool ParseTouch(const char* text, Touch& touch);
	static void SetupContext(const Options& options);
	static void SetArgTable(int argc, char** argv, int scriptIndex);
	static int RunScript(const char* fileName);
	// Makes the GL context and sets the graphics device up for it; false
	// (with the reason on standard error) when there is none to be had.
	static bool StartGL(EGLHeadlessContext& glContext);
	static void RunFrames(const Options& options, bool render);
	// Writes the default frame buffer as a PNG; false, with the reason on
	// standard error, when there is no rendered frame or the file fails.
	static bool WriteScreenshot(const char* fileName, bool rendered);
	static int CallOnFinish();
};

#endif
