// A saved object graph read back. The input's bytes build a graph of plain
// values (strings of any bytes, among them pieces of Lua syntax; numbers
// with the infinities, NaN and -0; booleans; tables shared, nested and in
// cycles, as keys too, though only number and string keys are saved),
// which the serializer writes as its text. The text
// is then run as a save is, in an environment that records every global it
// touches: data must never become code (only the names of the format may
// be reached), and what it gives back must be the same graph.
#include "FuzzCheck.h"

#include <lua.hpp>

#include <string>

namespace {

int Fail(lua_State* L) {
	FuzzDisagree(luaL_checkstring(L, 1), luaL_checkstring(L, 2), luaL_optstring(L, 3, "the graph saved"));
}

struct Input {
	const uint8_t* data;
	size_t size;
};

int PushInput(lua_State* L, void* user) {
	const Input* input = static_cast<const Input*>(user);
	lua_pushlstring(L, reinterpret_cast<const char*>(input->data), input->size);
	lua_pushcfunction(L, Fail);
	return 2;
}

const char* const kScript = R"(
local bytes, fail = ...
local at = 1
local function byte()
	local b = bytes:byte(at) or 0
	at = at + 1
	return b
end
local made = {}
local numbers = { 0, -0.0, 1/0, -1/0, 0/0, 2^53 + 2, 2^63, -2^31, 4.9e-324, 0.1, 1/3, 255, -1e308 }
local syntax = { ']]', ']=]', '"..os.exit()..', '\n--', '\\', '\0', "'", '\r\n', '[[', ' end ', '%q', '\\u{41}' }
local function value(depth)
	local b = byte()
	local kind = b % 8
	if kind == 0 then
		local n = byte() % 24
		local s = bytes:sub(at, at + n - 1)
		at = at + n
		return s
	elseif kind == 1 then
		return numbers[byte() % #numbers + 1]
	elseif kind == 2 then
		return (byte() * 256 + byte()) / (byte() + 1) - 100
	elseif kind == 3 then
		return b >= 128
	elseif kind == 4 and #made > 0 then
		return made[byte() % #made + 1]
	elseif kind == 5 then
		return syntax[byte() % #syntax + 1] .. bytes:sub(at, at + 2)
	elseif depth < 6 then
		local t = {}
		made[#made + 1] = t
		for i = 1, byte() % 6 do
			local k, v = value(depth + 1), value(depth + 1)
			if k ~= nil and k == k then t[k] = v end
		end
		return t
	end
end
local root = {}
made[1] = root
while at <= #bytes do
	local k, v = value(0), value(0)
	if k ~= nil and k == k then root[k] = v end
end

local text = KIVOSerializer.serializeToString(root)
if type(text) ~= 'string' then fail('whether the graph is saved', tostring(text), 'its text') end
local chunk, problem = loadstring(text, '=saved')
if not chunk then fail('whether the saved text loads', problem, 'it loads') end
-- the names a saved file may reach: its deserializer, made or passed in
local allowed = { serializer = true, KIVODeserializer = true }
local globals = {}
local env = setmetatable({}, {
	__index = function(_, name)
		if not allowed[name] then fail('the globals the saved text reaches', tostring(name), 'none but its own') end
		return globals[name] or _G[name]
	end,
	__newindex = function(_, name, v)
		if not allowed[name] then fail('the globals the saved text sets', tostring(name), 'none but its own') end
		globals[name] = v
	end,
})
setfenv(chunk, env)
local ran, copy = pcall(chunk)
if not ran then fail('whether the saved text runs', tostring(copy), 'it runs') end

local pairsOf = {}
local function same(a, b, path)
	if type(a) ~= type(b) then fail('a value read back at ' .. path, type(b), type(a)) end
	if type(a) == 'number' then
		if a ~= a then
			if b == b then fail('a number read back at ' .. path, tostring(b), 'nan') end
		elseif a ~= b or 1/a ~= 1/b then
			fail('a number read back at ' .. path, string.format('%.17g', b), string.format('%.17g', a))
		end
		return
	end
	if type(a) ~= 'table' then
		if a ~= b then fail('a value read back at ' .. path, string.format('%q', tostring(b)), string.format('%q', tostring(a))) end
		return
	end
	if pairsOf[a] then
		if pairsOf[a] ~= b then fail('a shared table read back at ' .. path, 'a copy', 'the same table') end
		return
	end
	pairsOf[a] = b
	-- keys that are neither numbers nor strings are not saved
	local count = 0
	for k, v in pairs(a) do
		if type(k) == 'number' or type(k) == 'string' then
			count = count + 1
			same(v, b[k], path .. '.' .. string.format('%q', tostring(k)))
		end
	end
	local copied = 0
	for k in pairs(b) do copied = copied + 1 end
	if count ~= copied then fail('the keys read back at ' .. path, tostring(copied), tostring(count)) end
end
same(root, copy, 'root')
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzAffirmContext(nullptr);
	Input input{data, size};
	FuzzRunLua(kScript, PushInput, &input);
	return 0;
}
