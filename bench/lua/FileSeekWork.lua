-- Loaded by both sides of the FileSeeks pair with the seeks a frame: makes
-- a file of 128 KB, opens it for reading and returns the function that
-- makes a frame's seeks and the one that closes and removes the file. Each
-- seek goes away from the last and to a block boundary, so none lands in
-- what the file holds buffered and none reads.
local count = ...
local path = os.tmpname()
local out = assert(io.open(path, "w"))
out:write(string.rep("x", 131072))
out:close()
local file = assert(io.open(path))

local function seekFrame()
	for _ = 1, count / 2 do
		file:seek("set", 0)
		file:seek("set", 65536)
	end
end

local function finish()
	file:close()
	os.remove(path)
end

return seekFrame, finish
