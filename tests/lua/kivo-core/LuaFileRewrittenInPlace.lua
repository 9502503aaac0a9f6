-- A file rewritten in place (the same size) while a script reads it reads
-- as in stock lua5.1: fresh bytes or the ones buffered before, just where
-- the C library's rules give them (a tell is a seek; after a seek, targets
-- inside the buffer read nothing; the buffer is the file's block size; a
-- large read goes around the buffer; a read that finds the end forgets
-- where the file is). Each pattern reads, seeks, has the file rewritten
-- through a second handle, seeks and reads; both runs print every result.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local patterns = [[
local path = arg[1]
local size = 20000
-- the bytes before the rewrite in lower case, after it in upper case
local function content(first)
	local bytes = {}
	for i = 0, size - 1 do bytes[#bytes + 1] = string.char(first:byte() + i % 7) end
	return table.concat(bytes)
end
local before, after = content("a"), content("A")
local function rewrite(text)
	local w = assert(io.open(path, "r+b"))
	w:write(text)
	w:close()
end
local function read(f, what)
	if what == "" then return "-" end
	local got = f:read(tonumber(what) or what)
	return got and #got .. ":" .. got:sub(1, 3) or "nil"
end
local function seek(f, what)
	if what == "" then return "-" end
	local whence, offset = what:match("^(%a+) ?(-?%d*)$")
	return tostring(f:seek(whence, tonumber(offset)))
end
for _, first in ipairs({ "1", "4095", "5000", "8192", "*l", "*a" }) do
	for _, sought in ipairs({ "", "cur", "set 0", "set 8000" }) do
		for _, again in ipairs({ "", "cur", "set 100", "set 4095", "set 4096", "set 5000", "set 8000", "cur -1",
			"cur 100", "end -10" }) do
			rewrite(before)
			local f = assert(io.open(path, "rb"))
			local results = { read(f, first), seek(f, sought), read(f, "1") }
			rewrite(after)
			results[#results + 1] = seek(f, again)
			results[#results + 1] = read(f, "20")
			f:close()
			print(string.format("read %s, seek %s, read 1, rewrite, seek %s: %s", first, sought == "" and "none" or sought,
				again == "" and "none" or again, table.concat(results, " ")))
		end
	end
end
]]
local script = scratch .. "/patterns.lua"
local path = scratch .. "/rewritten.bin"
T.writeFile(script, patterns)
T.writeFile(path, "")
local stock = io.popen("lua5.1 '" .. script .. "' '" .. path .. "'"):read("*a")
local status, ours, err = T.run("%s '" .. path .. "'", patterns)
T.expectEqual(status, 0, "the patterns' exit status (" .. err .. ")")
local stockLines = {}
for line in stock:gmatch("[^\n]+") do stockLines[#stockLines + 1] = line end
assert(#stockLines == 240, "stock lua5.1 ran " .. #stockLines .. " of the 240 patterns")
local n = 0
for line in ours:gmatch("[^\n]+") do
	n = n + 1
	T.expectEqual(line, stockLines[n], "pattern " .. n)
end
T.expectEqual(n, #stockLines, "patterns run")
