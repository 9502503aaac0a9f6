-- Writes letters of a fixed sequence, text that deflates to about half, to
-- the file given: the blocks of 4,096 given, each through the edit given
-- first, if one is. Loaded by the io benches of both sides.
local out, blocks, edit = ...
local seed, line = 1, {}
for _ = 1, blocks do
	for i = 1, 4096 do
		seed = (seed * 1103515245 + 12345) % 2147483648
		line[i] = 97 + math.floor(seed / 134217728)
	end
	local block = string.char(unpack(line))
	out:write(edit and edit(block) or block)
end
