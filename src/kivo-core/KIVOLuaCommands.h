#ifndef KIVO_LUA_COMMANDS_H
#define KIVO_LUA_COMMANDS_H

struct lua_State;

// The commands scripts run. os.execute is replaced by a form that starts
// its command as a shell does (QXChildProcesses: the signals' defaults,
// this process's signals passed on) and hands a SIGINT its command died of
// on to this process, as a shell does, so the host hears the stop request.
// The C library's shell call it replaces ignores SIGINT while it waits, so
// a terminal's Ctrl+C ends the command alone; the host does the same.
// io.popen's commands start the same way, their pipes with the io
// library's streams (KIVOLuaFileLibPipes.cpp).
class KIVOLuaCommands {
public:
	// The os library must be open.
	static void Install(lua_State* state);
};

#endif
