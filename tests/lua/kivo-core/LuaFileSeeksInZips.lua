-- Seeks and reads of a script's file give the positions and bytes stock
-- lua5.1 gives on the plain file, on that file and on a stored and a
-- deflated entry of a mounted zip; and a seek costs no more than the bytes
-- between: nothing where the file holds them buffered, and a deflated entry
-- is never inflated again from its start for a seek ahead of the buffer.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")

-- 31,894 bytes of numbered lines of letters
local parts, size, i = {}, 0, 0
while size < 31894 do
	local line = string.format("%05d %s\n", i, string.rep(string.char(97 + i % 26), (i * 7) % 50))
	parts[#parts + 1] = line
	size = size + #line
	i = i + 1
end
local data = table.concat(parts):sub(1, 31894)
T.writeFile(scratch .. "/plain.txt", data)
-- 2 MB of letters in no order, which deflate to about 60 %
assert(os.execute("python3 -c \"import random, sys; open(sys.argv[1], 'wb').write(bytes("
	.. "random.Random(1).choices(b'abcdefghijklmnop', k=2 << 20)))\" " .. scratch .. "/big.txt") == 0)
local archive = scratch .. "/seeks.zip"
assert(os.execute("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w'); "
	.. "z.write(sys.argv[2], 'stored.txt', zipfile.ZIP_STORED); "
	.. "z.write(sys.argv[2], 'deflated.txt', zipfile.ZIP_DEFLATED); "
	.. "z.write(sys.argv[3], 'big.txt', zipfile.ZIP_DEFLATED); z.close()\" "
	.. archive .. " " .. scratch .. "/plain.txt " .. scratch .. "/big.txt") == 0)
assert(KIVOFileSystem.mountVirtualDirectory(scratch .. "/zip", archive))

-- Steps from the open, each with stock's result: a seek's position or its
-- message, a read's bytes as { position, length } of the data, or nil
local cases = {
	{ "past the end, then back", { "set", 32000, 32000 }, { "cur", 0, 32000 }, { "read", 12, nil },
		{ "cur", 0, 32000 }, { "cur", -200, 31800 }, { "read", 12, { 31800, 12 } }, { "cur", 0, 31812 } },
	{ "at the end", { "set", 31894, 31894 }, { "read", 1, nil }, { "read", 0, nil }, { "cur", 0, 31894 },
		{ "cur", -5, 31889 }, { "read", "*a", { 31889, 5 } }, { "read", "*a", "" } },
	{ "from the end", { "end", 10, 31904 }, { "read", 4, nil }, { "end", -10, 31884 },
		{ "read", 20, { 31884, 10 } }, { "read", 1, nil }, { "end", 0, 31894 } },
	{ "before the start", { "read", 10, { 0, 10 } }, { "set", -1, "Invalid argument" }, { "cur", 0, 10 },
		{ "cur", -11, "Invalid argument" }, { "cur", 0, 10 }, { "read", 3, { 10, 3 } } },
	{ "read 4, skip 4 across a block", { "set", 8180, 8180 }, { "read", 4, { 8180, 4 } }, { "cur", 4, 8188 },
		{ "read", 4, { 8188, 4 } }, { "cur", 4, 8196 }, { "read", 4, { 8196, 4 } }, { "cur", 4, 8204 },
		{ "read", 4, { 8204, 4 } }, { "cur", 0, 8208 } },
	{ "back inside and past the buffer", { "set", 20000, 20000 }, { "read", 100, { 20000, 100 } },
		{ "cur", -50, 20050 }, { "read", 5, { 20050, 5 } }, { "set", 100, 100 }, { "read", 10, { 100, 10 } },
		{ "cur", -60, 50 }, { "read", 5, { 50, 5 } }, { "set", 19990, 19990 }, { "read", 20, { 19990, 20 } } },
	{ "lines and a number", { "set", 30, 30 }, { "read", "*l", { 30, 11 } }, { "read", "*l", { 42, 27 } },
		{ "cur", 0, 70 }, { "cur", -3, 67 }, { "read", "*n", nil }, { "cur", 0, 67 }, { "read", "*l", { 67, 2 } } },
	{ "nothing read in the middle", { "set", 15000, 15000 }, { "read", 0, "" }, { "cur", 0, 15000 },
		{ "read", 1, { 15000, 1 } } },
	{ "all of it, then again", { "read", "*a", { 0, 31894 } }, { "cur", 0, 31894 }, { "set", 0, 0 },
		{ "read", 6, { 0, 6 } }, { "end", -31894, 0 }, { "read", 6, { 0, 6 } } },
}
local function show(value)
	return type(value) == "table" and string.format("%q", data:sub(value[1] + 1, value[1] + value[2]))
		or string.format("%q", tostring(value))
end
for _, path in ipairs({ scratch .. "/plain.txt", scratch .. "/zip/stored.txt", scratch .. "/zip/deflated.txt" }) do
	for _, case in ipairs(cases) do
		local f = assert(io.open(path, "rb"))
		for s = 2, #case do
			local what, argument, expected = unpack(case[s])
			local result, message
			if what == "read" then
				result = f:read(argument)
			else
				result, message = f:seek(what, argument)
			end
			eq(show(result or message), show(expected),
				string.format("%s: %s, step %d (%s %s)", path, case[1], s - 1, what, argument))
		end
		f:close()
	end
end

-- what the process has read from files: bytes and calls
local function readSoFar()
	local counters = T.readFile("/proc/self/io")
	return tonumber(counters:match("rchar: (%d+)")), tonumber(counters:match("syscr: (%d+)"))
end

-- read 4, skip 4 through the whole deflated entry: it is inflated once, so
-- about as much of the archive is read as the entry takes in it
local big = T.readFile(scratch .. "/big.txt")
local archiveSize = #T.readFile(archive)
local f = assert(io.open(scratch .. "/zip/big.txt"))
local bytesBefore = readSoFar()
local reads = 0
while true do
	local four = f:read(4)
	if not four then break end
	reads = reads + 1
	eq(four, big:sub(8 * reads - 7, 8 * reads - 4), "read 4, skip 4 in a deflated entry")
	f:seek("cur", 4)
	-- checked as it goes: inflating from the start at each seek would
	-- take hours
	if reads % 1024 == 0 or reads == #big / 8 then
		local bytesRead = readSoFar() - bytesBefore
		assert(bytesRead < archiveSize * 1.5, "read 4, skip 4 through a deflated entry read " .. bytesRead
			.. " bytes of a " .. archiveSize .. "-byte archive by byte " .. 8 * reads)
	end
end
f:close()
eq(reads, #big / 8, "read 4, skip 4: reads")

-- a plain file: once a seek went to the file, seeks inside what it holds
-- buffered read nothing
f = assert(io.open(scratch .. "/big.txt"))
f:read(1)
f:seek("set", 0)
local _, callsBefore = readSoFar()
for n = 1, 1000 do
	eq(f:seek("set", n % 4096), n % 4096, "inside the buffer")
	eq(f:read(1), big:sub(n % 4096 + 1, n % 4096 + 1), "read inside the buffer")
end
f:seek("set", 0)
for n = 1, 4000 do
	eq(f:read(4), big:sub(8 * n - 7, 8 * n - 4), "read 4, skip 4 in a plain file")
	f:seek("cur", 4)
end
local _, callsAfter = readSoFar()
f:close()
-- 32,000 bytes read: four buffers, the counters' own reads and a margin
assert(callsAfter - callsBefore < 20, "seeks inside the buffer made " .. callsAfter - callsBefore .. " reads")

-- a file reporting a size of 0 is read again at every seek: each poll of
-- this process's counters shows the reads since the last
f = assert(io.open("/proc/self/io"))
local polls = {}
for n = 1, 3 do
	f:seek("set", 0)
	polls[n] = f:read("*l")
	T.readFile(scratch .. "/plain.txt")
end
f:close()
assert(polls[1] ~= polls[2] and polls[2] ~= polls[3], "polls of /proc/self/io: " .. table.concat(polls, ", "))

-- a plain file polled to its end and rewritten in place is read fresh
-- each time
T.writeFile(scratch .. "/poll.txt", "one")
f = assert(io.open(scratch .. "/poll.txt"))
for _, text in ipairs({ "two", "six", "ten" }) do
	f:seek("set", 0)
	f:read("*a")
	T.writeFile(scratch .. "/poll.txt", text)
	f:seek("set", 0)
	eq(f:read("*a"), text, "polled to the end, rewritten")
end
f:close()

KIVOFileSystem.mountVirtualDirectory(scratch .. "/zip")
