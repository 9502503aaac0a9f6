#include "kivo-core/KIVOLuaCommands.h"

#include "qx-util/system/QXChildProcesses.h"

#include <lauxlib.h>
#include <lua.h>

#include <csignal>
#include <sys/wait.h>

namespace {

// Lua's os.execute, its command started as a shell starts one, then the
// SIGINT it died of, unless this process was sent that SIGINT itself and
// passed it on. Without a command, Lua's own (upvalue 1) says whether a
// shell is there.
int Execute(lua_State* L) {
	if (lua_isnoneornil(L, 1)) return lua_tocfunction(L, lua_upvalueindex(1))(L);
	const char* command = luaL_checkstring(L, 1);
	bool passedSigint = false;
	const int status = QXChildProcesses::Run(command, &passedSigint);
	if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT && !passedSigint) raise(SIGINT);
	lua_pushinteger(L, status);
	return 1;
}

} // namespace

void KIVOLuaCommands::Install(lua_State* state) {
	lua_getglobal(state, "os");
	if (lua_istable(state, -1)) {
		lua_getfield(state, -1, "execute");
		// called directly for the question whether there is a shell
		if (lua_tocfunction(state, -1)) {
			lua_pushcclosure(state, Execute, 1);
			lua_setfield(state, -2, "execute");
		} else {
			lua_pop(state, 1);
		}
	}
	lua_pop(state, 1);
}
