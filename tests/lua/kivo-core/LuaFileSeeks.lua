-- Seeks and tells of a script's files give the positions and bytes stock Lua
-- gives on this host: after another handle changed the file.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")
local path = scratch .. "/seeks.bin"

-- the file changed through another handle after a read (its bytes before
-- and after), then read again from a position the read held in its buffer
local reread = {
	{ "rewritten, from the start", "5 7\n", "6 1\n", function(f) return f:seek("set", 0) end, "*l", "6 1" },
	{ "rewritten, back from the cursor", "5 7\n", "6 1\n", function(f) return f:seek("cur", -2) end, "*l", "1" },
	{ "truncated", "x\n" .. string.rep("x", 898), "", function(f) return f:seek("set", 0) end, "*a", "" },
}
for _, case in ipairs(reread) do
	local name, before, now, seek, format, expected = unpack(case)
	T.writeFile(path, before)
	local f = assert(io.open(path))
	f:read("*l")
	T.writeFile(path, now)
	seek(f)
	eq(f:read(format), expected, name)
	f:close()
end
os.remove(path)
