/*
 * Turns a module name into a file by trying each template of package.path through the virtual file
 * system, and loads the first readable one as a chunk. The strings stay on the Lua stack while
 * their pointers are in use.
 */
#include "kivo-core/KIVOLuaFileLib.h"
#include "kivo-core/KIVOLuaFileLibParts.h"

#include "qx-vfs/qx_functions.h"

#include <cstring>

using namespace KIVOLuaFileLibParts;

namespace {

// ---- the Lua-file searcher of require

bool IsReadable(const char* filename) {
	QXVfsHandle* file = qx_fopen(filename, "r");
	if (!file) return false;
	qx_fclose(file);
	return true;
}

// Separators in a row are skipped: "a;;b" gives a, then b. The returned end is where the next call
// starts.
const char* PushNextTemplate(lua_State* L, const char* path) {
	while (*path == *LUA_PATHSEP) ++path;
	if (*path == '\0') return nullptr;
	const char* end = strchr(path, *LUA_PATHSEP);
	if (!end) end = path + strlen(path);
	lua_pushlstring(L, path, static_cast<size_t>(end - path));
	return end;
}

// The searcher's environment is the package table, as for Lua's own.
const char* FindFile(lua_State* L, const char* name) {
	// With the template "lib/?.lua", "a.b" tries lib/a/b.lua.
	name = luaL_gsub(L, name, ".", LUA_DIRSEP);
	lua_getfield(L, LUA_ENVIRONINDEX, "path");
	const char* path = lua_tostring(L, -1);
	if (!path) luaL_error(L, LUA_QL("package.%s") " must be a string", "path");
	// Collects the misses; it is back on top when null is returned, so loader_Lua returns it as
	// its result.
	lua_pushliteral(L, "");
	while ((path = PushNextTemplate(L, path)) != nullptr) {
		const char* filename = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, name);
		lua_remove(L, -2);
		if (IsReadable(filename)) return filename;
		lua_pushfstring(L, "\n\tno file " LUA_QS, filename);
		lua_remove(L, -2);
		lua_concat(L, 2);
	}
	return nullptr;
}

} // namespace

namespace KIVOLuaFileLibParts {

int loader_Lua(lua_State* L) {
	const char* name = luaL_checkstring(L, 1);
	const char* filename = FindFile(L, name);
	if (!filename) return 1;
	if (KIVOLuaFileLib::LoadFile(L, filename) != 0) {
		// Raises, so a file that is found but does not load ends the require instead of passing to
		// the next searcher.
		luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", lua_tostring(L, 1), filename,
			lua_tostring(L, -1));
	}
	return 1;
}

} // namespace KIVOLuaFileLibParts
