/*
 * Passes the host's set-up, step, suspend and wake calls on to the modules in a fixed order, and
 * prepares the Lua state so that scripts can require native libraries and held Lua texts.
 * AKULuaExtensionsSetupContext runs OpenExtensions, which opens two libraries at once and puts
 * loaders for the others in package.preload; LoadHeldText compiles a text when a script requires
 * it. A particle preset is registered here too, with a hook that computes its sprite from
 * registers.
 */
#include "kivo-iphone/AKUModules.h"

#include "game/AKUTarnwick.h"
#include "kivo-audio/AKUFmodStudio.h"
#include "kivo-core/AKUCore.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-http-client/AKUHttpClient.h"
#include "kivo-iphone/AKUIos.h"
#include "kivo-iphone/KivoEmbedded.h"
#include "kivo-sim/sim/AKUSim.h"
#include "kivo-util/AKUUtil.h"

extern "C" {
#include <lfs.h>
#include <lua-sql-sqlite3.h>
// Debian's luasocket.h includes a compat.h it does not install
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {

// require's loader for one held text: the text compiled and called with
// whatever require passed, its one result returned
int LoadHeldText(lua_State* L) {
	// The upvalue is the bare pointer OpenExtensions bound, not a copy, so the held text must
	// outlive the Lua state.
	const auto* module = static_cast<const KivoEmbeddedText*>(lua_touserdata(L, lua_upvalueindex(1)));
	const int argumentCount = lua_gettop(L);
	if (luaL_loadbuffer(L, module->text, module->size, module->chunkName) != 0) return lua_error(L);
	// lua_call wants the function below its arguments: name, chunk becomes chunk, name.
	lua_insert(L, 1);
	lua_call(L, argumentCount, 1);
	return 1;
}

// Runs in a protected call: a library opener that raises must not reach
// the panic handler.
int OpenExtensions(lua_State* L) {
	lua_getglobal(L, "package");
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_newtable(L);
		lua_pushvalue(L, -1);
		lua_setglobal(L, "package");
	}
	// Kept as an absolute index, since the pushes below would shift a relative one.
	const int package = lua_gettop(L);

	// Debian's LuaSQL hands its table back without making a global of it:
	// scripts get it under the global the library is known by, and require
	// finds both libraries loaded.
	const struct {
		const char* requireName;
		const char* global;
		lua_CFunction opener;
	} libraries[] = {
		{"luasql.sqlite3", "luasql", luaopen_luasql_sqlite3},
		{"lfs", "lfs", luaopen_lfs},
	};
	lua_getfield(L, package, "loaded");
	// 0 is no valid stack index, so it can mean "no loaded table": the libraries then still become
	// globals but are not recorded for require.
	const int loaded = lua_istable(L, -1) ? lua_gettop(L) : 0;
	for (const auto& library : libraries) {
		lua_pushcfunction(L, library.opener);
		lua_pushstring(L, library.requireName);
		lua_call(L, 1, 1);
		if (lua_istable(L, -1)) {
			// Setting a global or a field pops the value, so each takes its own copy; the original
			// goes with the pop that ends the turn.
			lua_pushvalue(L, -1);
			lua_setglobal(L, library.global);
			if (loaded) {
				lua_pushvalue(L, -1);
				lua_setfield(L, loaded, library.requireName);
			}
		}
		lua_pop(L, 1);
	}
	// Drops whatever "loaded" gave, table or not, so package is on top again for the relative
	// indices below.
	lua_settop(L, package);
	lua_getfield(L, -1, "preload");
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		lua_createtable(L, 0, 3);
		lua_pushvalue(L, -1);
		lua_setfield(L, -3, "preload");
	}
	lua_pushcfunction(L, luaopen_socket_core);
	lua_setfield(L, -2, "socket.core");
	lua_pushcfunction(L, luaopen_mime_core);
	lua_setfield(L, -2, "mime.core");
	for (size_t i = 0; i < gLuaSocketTextsCount; ++i) {
		lua_pushlightuserdata(L, const_cast<KivoEmbeddedText*>(&gLuaSocketTexts[i]));
		lua_pushcclosure(L, LoadHeldText, 1);
		lua_setfield(L, -2, gLuaSocketTexts[i].requireName);
	}
	return 0;
}

} // namespace

void AKUModulesSetupContext() {
	AKUHttpClientSetupContext();
	AKULuaExtensionsSetupContext();
	AKUSimSetupContext();
	AKUUtilSetupContext();
	AKUGameModulesSetupContext();
}

void AKUModulesRunCompatScript() {
	AKURunWrapperScript(gKivoCompatScript, gKivoCompatScriptSize, AKU_DATA_DEFLATED);
}

void SetParticlePresets() {
	// The 6 matches the registers RenderTestParticle reads, 0 to 5; a hook reading more needs it
	// raised.
	AKUSetParticlePreset("ParticlePresets", "test", nullptr, RenderTestParticle, 6);
}

void RenderTestParticle(float*, float* registers, AKUParticleSprite* sprite, float, float t1, float) {
	const float t = t1;
	sprite->mXLoc = t * registers[0];
	sprite->mYLoc = t * registers[1];
	sprite->mZRot = registers[2] + t * (registers[3] - registers[2]);
	sprite->mXScl = sprite->mYScl = registers[4] + t * (registers[5] - registers[4]);
	// Colour falls together with alpha: at t = 0.25 all four are 0.75.
	sprite->mRed = sprite->mGreen = sprite->mBlue = sprite->mAlpha = 1.0f - t;
	sprite->mGfxID = 1;
}

void AKUModulesStep() {
	AKUSimStep();
	AKUGameModulesStep();
}

void AKUModulesSuspend() {
	AKUSimSetPaused(true);
	AKUGameModulesSetPaused(true);
	AKUIosSetPaused(true);
}

void AKUModulesWake() {
	AKUSimSetPaused(false);
	AKUGameModulesSetPaused(false);
	AKUIosSetPaused(false);
}

void AKULuaExtensionsSetupContext() {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	state.Reserve(1);
	lua_pushcfunction(state, OpenExtensions);
	// An opener that raises ends OpenExtensions there: globals already set stay, but the preload
	// entries after it are not made.
	state.ProtectedCall(0, 0);
}

void AKUGameModulesSetupContext() {
	AKUFmodStudioSetupContext();
	AKUTarnwickGeometrySetupContext();
	AKUTarnwickInfoSetupContext();
}

void AKUGameModulesSetPaused(bool paused) {
	AKUFmodStudioSetPaused(paused);
}

void AKUGameModulesStep() {
	AKUFmodStudioStep();
}
