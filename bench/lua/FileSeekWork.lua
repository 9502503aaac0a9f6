-- Loaded by both sides of the FileSeeks pairs with the seeks a frame, the
-- kind of seek and, on the engine's side of a zip entry, the function that
-- puts the file in a mounted archive and gives the path to open in its
-- place. Makes a file of letters, opens it for reading and returns the
-- function that makes a frame's seeks and the one that closes and removes
-- the file. Kinds:
--   away       each seek goes away from the last and to a block boundary,
--              so none lands in what the file holds buffered and none reads
--   elsewhere  away from the last and off the block boundaries: each reads
--   inside     within the block the file holds buffered
--   skip       read 4 bytes, skip 4, through 2 MB and from the start again
local count, kind, place = ...
local size = kind == "skip" and 2097152 or 131072
local path = os.tmpname()
local out = assert(io.open(path, "w"))
assert(loadfile(debug.getinfo(1, "S").source:match("^@(.-)[^/]*$") .. "Letters.lua"))(out, size / 4096)
out:close()
local file = assert(io.open(place and place(path) or path))

-- the two places the seeks away from the buffer alternate between
local away = ({ away = { 0, 65536 }, elsewhere = { 1000, 70000 } })[kind]
local seekFrame
if away then
	local first, second = away[1], away[2]
	seekFrame = function()
		for _ = 1, count / 2 do
			file:seek("set", first)
			file:seek("set", second)
		end
	end
elseif kind == "inside" then
	assert(file:seek("set", 0) and file:read(1))
	seekFrame = function()
		for i = 1, count do
			file:seek("set", i % 4096)
		end
	end
elseif kind == "skip" then
	seekFrame = function()
		for _ = 1, count do
			if not file:read(4) then
				file:seek("set", 0)
			else
				file:seek("cur", 4)
			end
		end
	end
else
	error("no such kind of seek: " .. tostring(kind))
end

local function finish()
	file:close()
	os.remove(path)
end

return seekFrame, finish
