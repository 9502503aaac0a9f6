-- Seeks and tells of a script's files give the positions and bytes stock Lua
-- gives on this host: between writes and reads of a file open for both,
-- after another handle changed the file, and past 2 GiB.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")
local path = scratch .. "/seeks.bin"

-- "AB" written at 2 (reached by a read or a seek) or appended, then a tell
-- or a seek, then a write of "CD", a read of two bytes or a tell: the
-- position the first answers, what the second gives, the position after it
-- and the file's bytes at the end
local reach = {
	read = function(f) f:read(2) end,
	seek = function(f) f:seek("set", 2) end,
	append = function() end,
}
local moves = {
	tell = function(f) return f:seek("cur", 0) end,
	back = function(f) return f:seek("cur", -1) end,
	set = function(f) return f:seek("set", 3) end,
}
local after = {
	write = function(f) return f:write("CD") and "written" end,
	read = function(f) return tostring(f:read(2)) end,
	tell = function(f) return tostring(f:seek()) end,
}
local cases = {
	{ "r+", "read", "tell", "write", 4, "written", 6, "01ABCD6789" },
	{ "r+", "read", "tell", "read", 4, "45", 6, "01AB456789" },
	{ "r+", "read", "tell", "tell", 4, "4", 4, "01AB456789" },
	{ "w+", "seek", "tell", "write", 4, "written", 6, "\0\0ABCD" },
	{ "w+", "seek", "tell", "read", 4, "nil", 4, "\0\0AB" },
	{ "w+", "seek", "tell", "tell", 4, "4", 4, "\0\0AB" },
	{ "a+", "append", "tell", "write", 12, "written", 14, "0123456789ABCD" },
	{ "a+", "append", "tell", "read", 12, "nil", 12, "0123456789AB" },
	{ "a+", "append", "tell", "tell", 12, "12", 12, "0123456789AB" },
	{ "r+", "read", "back", "write", 3, "written", 5, "01ACD56789" },
	{ "r+", "read", "back", "read", 3, "B4", 5, "01AB456789" },
	{ "r+", "seek", "set", "write", 3, "written", 5, "01ACD56789" },
	{ "w+", "seek", "set", "read", 3, "B", 4, "\0\0AB" },
	{ "a+", "append", "back", "write", 11, "written", 14, "0123456789ABCD" },
	{ "a+", "append", "set", "read", 3, "34", 5, "0123456789AB" },
}
for _, case in ipairs(cases) do
	local mode, to, move, next, position, result, final, bytes = unpack(case)
	local name = table.concat({ mode, to, "write", move, next }, ", ")
	T.writeFile(path, "0123456789")
	local f = assert(io.open(path, mode))
	reach[to](f)
	assert(f:write("AB"))
	eq(moves[move](f), position, name .. ": position")
	eq(after[next](f), result, name .. ": " .. next)
	eq(f:seek(), final, name .. ": position after")
	f:close()
	eq(T.readFile(path), bytes, name .. ": bytes")
end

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

-- a sparse file of 3 GiB, with bytes just past 2 GiB
local gib = 2 ^ 30
os.remove(path)
assert(os.execute("truncate -s 3G '" .. path .. "'") == 0)
local w = assert(io.open(path, "r+"))
eq(w:seek("set", 2 * gib + 10), 2 * gib + 10, "update: seek past 2 GiB")
assert(w:write("past"))
w:close()
local f = assert(io.open(path))
eq(f:seek("set", 2 * gib + 10), 2 * gib + 10, "seek past 2 GiB")
eq(f:read(4), "past", "read past 2 GiB")
eq(f:seek(), 2 * gib + 14, "tell past 2 GiB")
eq(f:seek("cur", -10), 2 * gib + 4, "seek back past 2 GiB")
eq(f:seek("set", 2 * gib - 2), 2 * gib - 2, "seek just before 2 GiB")
eq(#f:read(20), 20, "read across 2 GiB")
eq(f:seek(), 2 * gib + 18, "tell after reading across 2 GiB")
eq(f:seek("cur", -10), 2 * gib + 8, "seek back after reading across 2 GiB")
eq(f:seek("end"), 3 * gib, "seek to the end")
eq(f:seek("end", -2 * gib - 1), gib - 1, "seek back from the end past 2 GiB")
f:close()
os.remove(path)
