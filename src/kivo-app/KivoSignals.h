#ifndef KIVO_SIGNALS_H
#define KIVO_SIGNALS_H

// SIGINT, SIGTERM and SIGHUP (a closed terminal; left ignored when the run
// starts with it ignored, as under nohup) for the host, script and game
// alike: the first asks the loop to end the run in order, between two
// frames. When the loop has not taken the request within a short time (Lua
// code that does not come back) or a second signal comes, the running Lua
// code is stopped with an error, as the lua interpreter stops it, and the
// loop then ends the run. A second signal the loop does not take in time
// either (code blocked in C, or a loop that catches the error) ends the
// process as the signal does, after a last try at what the host must not
// lose, made from the Lua code that runs. Once the loop is over, the run's
// ending (screenshot, session end, onFinish, teardown) is that last try: a
// signal then is not stopped Lua code but ends the process when the ending
// has not ended within the grace and the last try's bound.
class KivoSignals {
public:
	// Replaces SDL's handlers (call before SDL_Init) with the host's. The
	// Lua code interrupted is that of KIVOLuaInterrupt's main state.
	static void Install();
	// The host's last try before a second signal ends the process: run on
	// the thread that runs Lua code, between two of its instructions; null
	// for none.
	static void SetLastTry(void (*lastTry)());
	// the context is about to go: nothing to interrupt any more
	static void Uninstall();
	// True once per signal that came; the caller ends the run, and a signal
	// after that counts as a second one.
	static bool TakeQuitRequest();
	// The loop is over, by a request or not (quit, its frames run, a failed
	// script): what came is taken, and a signal from now on is a second one.
	static void EndRun();
};

#endif
