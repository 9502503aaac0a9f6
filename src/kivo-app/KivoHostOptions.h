#ifndef KIVO_HOST_OPTIONS_H
#define KIVO_HOST_OPTIONS_H

#include "qx-util/streams/STLString.h"

#include <cstdint>
#include <vector>

// What the command line asks of a run, for a script and a game folder alike.
struct KivoHostOptions {
	// a touch queued right before the update of its frame
	struct Touch {
		uint32_t frame;
		uint32_t id;
		float x;
		float y;
		bool down;
	};

	// a location fed to the location sensor right before the update of its frame
	struct LocationFixOption {
		uint32_t frame;
		double latitude;
		double longitude;
		double altitude;
		double accuracy;
	};

	// A key, the pointer, a mouse button or the wheel, queued right before
	// the update of its frame, in the order of the command line.
	struct DesktopInput {
		enum Kind { KEY, POINTER, BUTTON, WHEEL };
		Kind kind;
		uint32_t frame;
		// the key's code, or the button's sensor
		uint32_t code;
		bool down;
		// the pointer's place in pixels
		int32_t x;
		int32_t y;
		float delta;
	};

	// updates to run; 0: a script runs none, a game runs until it quits
	uint32_t frames = 0;
	// seconds the frozen clock moves before each update; 0 runs the real clock
	double step = 0.0;
	// frames render into a GL context
	bool gl = true;
	// the platform URL back end is offered too, its queue run after each frame
	bool platformUrl = false;
	std::vector<Touch> touches;
	std::vector<DesktopInput> desktopInputs;
	// where the last frame goes as a PNG; empty for none
	STLString screenshot;
	// a game's window in points (or its headless buffer in pixels)
	int width = 960;
	int height = 640;
	// no window even where there is a display
	bool headless = false;
	// handed to the game as the URL it was opened with, after main.lua
	STLString openUrl;
	// a game's location comes from the location service (GeoClue2)
	bool location = false;
	std::vector<LocationFixOption> locationFixes;
	// every random source starts from this seed when one is given (or the
	// run is stepped), else from the clock
	bool seeded = false;
	uint32_t seed = 0;
};

#endif
