-- One kind of Lua io operation done N times on a file of its own, run by
-- the kivo runner and by stock lua5.1 alike (scripts/bench-pairs.sh counts
-- the instructions of N, 2N and 8N under callgrind: the differences are the
-- cost of N and 7N operations, the start left out). Arguments: kind, N.
--   tell     f:seek() on a file open for reading
--   inside   a seek inside the block the file holds buffered
--   away     seeks away from the buffer, to block boundaries
--   skip     read 4 bytes, skip 4
--   zipskip  skip in a deflated entry of a mounted zip (the runner only;
--            stock does skip on the plain file: the floor)
--   lines    f:lines() over lines of 40 bytes
--   number   f:read("*n")
--   write    f:write() of 8 bytes
local kind, count = arg[1], tonumber(arg[2])
local path = os.tmpname()

local edits = {
	lines = function(block) return (block:gsub("(" .. string.rep(".", 39) .. ")", "%1\n")) end,
	number = function(block)
		return (block:gsub("(.)(....)", function(a, b) return a:byte() .. "." .. b:byte() .. " " end))
	end,
}
local out = assert(io.open(path, "w"))
assert(loadfile(arg[0]:match("^(.-)[^/]*$") .. "Letters.lua"))(out, 64, edits[kind])
out:close()

local archive, mount
local opened = path
if kind == "zipskip" and KIVOFileSystem then
	archive, mount = path .. ".zip", path .. ".d"
	assert(os.execute("python3 -c \"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)"
		.. ".write(sys.argv[2], 'data.txt')\" " .. archive .. " " .. path) == 0)
	assert(KIVOFileSystem.mountVirtualDirectory(mount, archive))
	opened = mount .. "/data.txt"
end

local f = assert(io.open(opened, kind == "write" and "w" or "r"))
if kind == "tell" then
	f:read(1)
	for _ = 1, count do f:seek() end
elseif kind == "inside" then
	f:read(1)
	for i = 1, count do f:seek("set", i % 4096) end
elseif kind == "away" then
	for _ = 1, count / 2 do
		f:seek("set", 0)
		f:seek("set", 65536)
	end
elseif kind == "skip" or kind == "zipskip" then
	for _ = 1, count do
		if not f:read(4) then f:seek("set", 0) else f:seek("cur", 4) end
	end
elseif kind == "lines" then
	local it, n = f:lines(), 0
	while n < count do
		if it() then n = n + 1 else f:seek("set", 0) end
	end
elseif kind == "number" then
	local n = 0
	while n < count do
		if f:read("*n") then n = n + 1 else f:seek("set", 0) end
	end
elseif kind == "write" then
	for _ = 1, count do f:write("abcdefgh") end
else
	error("no such kind: " .. tostring(kind))
end
f:close()
if archive then
	KIVOFileSystem.mountVirtualDirectory(mount)
	os.remove(archive)
end
os.remove(path)
