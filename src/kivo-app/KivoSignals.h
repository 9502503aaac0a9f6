#ifndef KIVO_SIGNALS_H
#define KIVO_SIGNALS_H

// SIGINT and SIGTERM for the host, script and game alike: the first asks
// the loop to end the run in order, between two frames. When the loop has
// not taken the request within a short time (Lua code that does not come
// back) or a second signal comes, the running Lua code is stopped with an
// error, as the lua interpreter stops it, and the loop then ends the run.
class KivoSignals {
public:
	// Replaces SDL's handlers (call before SDL_Init) with the host's. The
	// Lua code interrupted is that of KIVOLuaInterrupt's main state.
	static void Install();
	// the context is about to go: nothing to interrupt any more
	static void Uninstall();
	// True once per signal that came; the caller ends the run.
	static bool TakeQuitRequest();
};

#endif
