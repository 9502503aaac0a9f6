-- A script's flush, and its setvbuf, put the written bytes in the file, as
-- in stock Lua: a second handle reads them, and so does whoever looks after
-- the game was killed.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")
local path = scratch .. "/save.txt"

-- what a second handle reads after `write`, the file still open
local cases = {
	{ name = "flush", expected = "level=7\n", write = function(w) w:write("level=7\n") w:flush() end },
	{ name = "setvbuf no", expected = "level=7", write = function(w) w:setvbuf("no") w:write("level=7") end },
	{ name = "setvbuf line", expected = "level=7\n", write = function(w) w:setvbuf("line") w:write("level=7\nlevel") end },
	{ name = "io.flush of the default output", expected = "level=7\n", write = function(w)
		io.output(w) io.write("level=7\n") io.flush() io.output(io.stdout) end },
	{ name = "a full buffer keeps its bytes until the flush", expected = "", write = function(w) w:write("level=7\n") end },
	{ name = "update mode, flushed after a seek", expected = "level=8\n", write = function(w)
		w:write("level=7\n") w:seek("set", 6) w:write("8") w:flush() end },
}
for _, case in ipairs(cases) do
	os.remove(path)
	local w = assert(io.open(path, case.name:find("update") and "w+" or "w"))
	case.write(w)
	local r = assert(io.open(path))
	eq(r:read("*a"), case.expected, case.name)
	r:close()
	w:close()
end

-- a game killed after flushing its save leaves the save's bytes
local marker = scratch .. "/marker"
local script = scratch .. "/killed.lua"
os.remove(path)
T.writeFile(script, [[
local w = assert(io.open("]] .. path .. [[", "w"))
w:write("level=7\n")
w:flush()
io.open("]] .. marker .. [[", "w"):close()
while true do end
]])
local code = T.signalWhen(marker, "KILL", "--headless --no-gl " .. script, scratch)
eq(code, 137, "killed run: exit status")
eq(T.readFile(path), "level=7\n", "killed run: the save")
