#include <cstdlib>

namespace {

// Every test of this binary runs on SDL's dummy video driver with no display,
// whatever desktop the suite runs on: lifecycle and input come as SDL events
// the tests push into it. Set before any test starts SDL.
const bool kNoDisplay = [] {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	return true;
}();

} // namespace
