// JSON encoding and decoding as scripts call them: the engine's
// KIVOJsonParser against lua-cjson (Debian's lua-cjson, loaded with require
// into the same Lua state; `scripts/install-deps.sh --bench`), each called
// from Lua on the same table and the same text, so one run gives the ratios.

#include "UtilBenchState.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdlib>

namespace {

// Records as a game keeps them: a few named fields of every type, whole and
// fractional numbers, a short list and a nested object.
const char* const SETUP = R"(
local records = {}
for i = 1, 20000 do
	records[i] = { id = i, name = "player " .. i, score = i * 1.5, active = i % 3 == 0,
		tags = { "red", "round", "quick" }, at = { x = i * 0.25, y = -i, z = 1 / i } }
end
local document = { version = 3, title = "save \"one\"\n", records = records }
local engine, reference = KIVOJsonParser, require("cjson")
local text = engine.encode(document)
assert(#reference.encode(document) > 0 and #engine.decode(text).records == 20000)
return {
	engineEncode = function() return engine.encode(document) end,
	referenceEncode = function() return reference.encode(document) end,
	engineDecode = function() return engine.decode(text) end,
	referenceDecode = function() return reference.decode(text) end,
}
)";

// The pair's functions, in a table left on the stack; nil without lua-cjson.
int Functions(lua_State* L) {
	static int functions = [L] {
		if (luaL_loadstring(L, SETUP) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
			lua_pop(L, 1);
			lua_pushnil(L);
		}
		return luaL_ref(L, LUA_REGISTRYINDEX);
	}();
	return functions;
}

void Run(benchmark::State& state, const char* name) {
	lua_State* L = UtilBenchState();
	lua_rawgeti(L, LUA_REGISTRYINDEX, Functions(L));
	if (!lua_istable(L, -1)) {
		lua_pop(L, 1);
		state.SkipWithError("lua-cjson is not installed");
		return;
	}
	lua_getfield(L, -1, name);
	const int function = lua_gettop(L);
	for (auto _ : state) {
		lua_pushvalue(L, function);
		if (lua_pcall(L, 0, 1, 0) != 0 || lua_isnil(L, -1)) abort();
		lua_pop(L, 1);
	}
	lua_pop(L, 2);
	// what a call leaves to collect is part of its cost
	lua_gc(L, LUA_GCCOLLECT, 0);
}

void BM_JsonEncode(benchmark::State& state) { Run(state, "engineEncode"); }
void BM_JsonEncodeCjson(benchmark::State& state) { Run(state, "referenceEncode"); }
void BM_JsonDecode(benchmark::State& state) { Run(state, "engineDecode"); }
void BM_JsonDecodeCjson(benchmark::State& state) { Run(state, "referenceDecode"); }
BENCHMARK(BM_JsonEncode)->Unit(benchmark::kMillisecond)->Apply(FixedIterationsShare<8>);
BENCHMARK(BM_JsonEncodeCjson)->Unit(benchmark::kMillisecond)->Apply(FixedIterationsShare<8>);
BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond)->Apply(FixedIterationsShare<8>);
BENCHMARK(BM_JsonDecodeCjson)->Unit(benchmark::kMillisecond)->Apply(FixedIterationsShare<8>);

} // namespace
