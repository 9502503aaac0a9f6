#ifndef KIVO_LUA_INTERRUPT_H
#define KIVO_LUA_INTERRUPT_H

struct lua_State;
struct lua_Debug;

// Stopping Lua code that does not come back (a loop in a coroutine) from a
// signal handler, as the lua interpreter does: a hook set on the thread
// that runs raises an error at its next instruction. Hooks are per Lua
// thread, so whoever resumes a thread says so for the time it runs.
class KIVOLuaInterrupt {
public:
	// The thread that runs Lua code from now until the end of the scope.
	class Running {
	public:
		explicit Running(lua_State* thread);
		~Running();
		Running(const Running&) = delete;
		Running& operator=(const Running&) = delete;

	private:
		lua_State* mThread;
		lua_State* mPrevious;
	};

	// For the scope's time, a stop pending on the thread fires only in Lua
	// code, not at the calls the engine itself makes into C (a protected
	// collection's): what it stops is a script's, and the error a script's.
	class LuaCodeOnly {
	public:
		explicit LuaCodeOnly(lua_State* thread);
		~LuaCodeOnly();
		LuaCodeOnly(const LuaCodeOnly&) = delete;
		LuaCodeOnly& operator=(const LuaCodeOnly&) = delete;

	private:
		lua_State* mThread;
		int mMask = 0;
	};

	// the main state of the context the host runs, set once the script's
	// code is about to run; null when there is none
	static void SetMainState(lua_State* state);
	// Async-signal-safe: whether there is one, that is, whether a stop can
	// reach Lua code.
	static bool HasMainState();
	// Async-signal-safe: hooks on the main state and on the running thread.
	static void Interrupt();
	// Async-signal-safe: as Interrupt, but the hook that fires first runs
	// `act` (on the thread that runs Lua code, outside the signal handler,
	// with no hook left to stop the Lua code it runs) before the error.
	static void InterruptWith(void (*act)());
	// Async-signal-safe: whether a hook set since the last Interrupt fired,
	// that is, whether Lua code ran to hear it.
	static bool Reached();
	// Async-signal-safe: whether a stop was asked that no Lua code heard
	// yet; C code that runs long for a script (a load) gives up when it is.
	static bool Pending();
	// Outside Lua code: takes away the hooks that have not fired.
	static void Clear();
	// Lua's coroutine.resume and coroutine.wrap resume threads too: they are
	// replaced in the state's coroutine table by forms that say so.
	static void TrackCoroutines(lua_State* state);
	// Lua's os.exit ends the process from Lua code: it is replaced by a form
	// that runs `act` first (null for none), so the host knows its run ends.
	// When `act` says the end failed, a status of success becomes failure.
	static void TrackExit(lua_State* state);
	static void SetBeforeExit(bool (*act)());

private:
	static void Stop(lua_State* state, lua_Debug* debug);
};

#endif
