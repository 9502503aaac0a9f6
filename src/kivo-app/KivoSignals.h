#ifndef KIVO_SIGNALS_H
#define KIVO_SIGNALS_H

// SIGINT, SIGTERM and SIGHUP (a closed terminal; left ignored when the run
// starts with it ignored, as under nohup) for the game and the script alike.
// The grace is half a second, the bound two seconds. "Stop" makes the running
// Lua code raise "interrupted!" at its next instruction, as the lua
// interpreter stops it; "end" ends the process as the signal does, with the
// signal that moved the run to the last try or, in the ending, the first.
// What a signal and the timer do in each phase:
//
//   phase     what runs                a signal                the timer
//   --------  -----------------------  ----------------------  -----------------------
//   running   the loop                 asks the loop to end    -
//                                      the run; grace: grace
//   grace     the loop, asked to end   a second: stop;         stop; grace: stopped
//                                      grace: second
//   stopped   code that caught the     a second: stop;         when the stop reached
//             stop, or that is         grace: second           no Lua code (blocked in
//             blocked in C                                     C): as in second
//   second    code stopped twice       nothing                 the last try asked of
//                                                              the running Lua code;
//                                                              bound: last try
//   last try  the host's last try,     nothing: its Lua code   end
//             the saves pending        is left alone
//   ending    screenshot, session      the first: counts as a  the bound's end: stop
//             end, onFinish            second; grace and       with the saves pending
//                                      bound: ending           and the streams written,
//                                                              then end; code blocked
//                                                              in C: grace, then end
//   teardown  the engine's teardown,   the first: counts as a  end
//             waiting for the task     second; grace and
//             threads (loads given     bound: teardown
//             up before any wait)
//
// ("grace: grace" arms the timer for the grace and moves to that phase.) The
// loop's end (the request taken, its frames run, a failed script) or os.exit
// moves any phase before the last try to the ending with the timer off, and
// the last try to the ending with its bound running on: no later signal stops
// its Lua code, and the bound's end ends the process. os.exit goes on straight
// to the teardown, its Lua part being the code that called it. The timer of
// the ending carries on through the teardown. From the last try on, SIGPIPE is
// ignored: a reader gone (the same Ctrl+C ended it) fails writes instead of
// ending the process.
class KivoSignals {
public:
	// Replaces SDL's handlers (call before SDL_Init) with the host's. The
	// Lua code stopped is that of KIVOLuaInterrupt's main state. `lastTry`,
	// the host's last try (null for none), runs on the thread that runs Lua
	// code, between two of its instructions, before the task threads finish
	// their saves and the process ends.
	static void Install(void (*lastTry)());
	// True once per signal that came while the loop runs; the caller ends
	// the run.
	static bool TakeQuitRequest();
	// The loop is over, by a request or not (quit, its frames run, a failed
	// script, os.exit): the ending begins.
	static void EndRun();
	// The Lua part of the ending is over: what the end drops is given up
	// (a running load), the run's output is written, and the teardown
	// begins, with nothing left to stop.
	static void BeginTeardown();
};

#endif
