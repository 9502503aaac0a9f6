/*
 * Puts a particle plugin built from host callbacks into a global Lua table under the preset's
 * name. AKUSetParticlePreset passes the names and hooks through a protected call to SetPreset,
 * which finds or creates the table and fills the field. Errors are logged, and the host's Lua
 * stack ends at its former height.
 */
#include "kivo-sim/particles/AKUParticles.h"

#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/particles/KIVOParticleCallbackPlugin.h"

namespace {

// Lives in the caller's frame and reaches Lua as a bare pointer, valid because the protected call
// ends before that frame does.
struct PresetHooks {
	AKUParticleInitCallback mInitFunc;
	AKUParticleRenderCallback mRenderFunc;
	int mSize;
};

// (table name, preset name, hooks): run protected, so a script's global
// with a metatable that raises cannot end the host.
int SetPreset(lua_State* L) {
	KIVOLuaState state(L);
	const char* tableName = lua_tostring(L, 1);
	const PresetHooks* hooks = static_cast<const PresetHooks*>(lua_touserdata(L, 3));
	lua_getglobal(L, tableName);
	if (lua_isnil(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		// lua_setglobal pops one copy; the other stays for lua_setfield.
		lua_pushvalue(L, -1);
		lua_setglobal(L, tableName);
	}
	if (!lua_istable(L, -1)) {
		KIVOLogPrintf("AKUSetParticlePreset: the global '%s' is not a table; preset '%s' skipped\n", tableName,
			lua_tostring(L, 2));
		return 0;
	}
	// the userdata first (see PushNew), so an error raised binding it loses nothing
	KIVOParticleCallbackPlugin* plugin = KIVOLuaObject::PushNew<KIVOParticleCallbackPlugin>(state);
	if (plugin) plugin->Init(hooks->mInitFunc, hooks->mRenderFunc, hooks->mSize);
	lua_setfield(L, -2, lua_tostring(L, 2));
	return 0;
}

} // namespace

void AKUSetParticlePreset(const char* tableName, const char* presetName, AKUParticleInitCallback initFunc,
	AKUParticleRenderCallback renderFunc, int size) {
	lua_State* L = AKUCurrentLuaState();
	if (!L || !tableName || !presetName) return;
	PresetHooks hooks {initFunc, renderFunc, size};
	const int top = lua_gettop(L);
	if (!lua_checkstack(L, 8)) return;
	lua_pushcfunction(L, SetPreset);
	lua_pushstring(L, tableName);
	lua_pushstring(L, presetName);
	lua_pushlightuserdata(L, &hooks);
	if (lua_pcall(L, 3, 0, 0) != 0) {
		// An error value need not be a string, and lua_tostring would then give null to the
		// format.
		KIVOLogPrintf("AKUSetParticlePreset: preset '%s' of '%s' failed: %s\n", presetName, tableName,
			lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
	}
	// Drops the error value a failed call leaves.
	lua_settop(L, top);
}
