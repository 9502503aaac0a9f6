-- The same 10,000 seeks a frame as FileSeeks.kivo.lua by stock lua5.1, on
-- a plain file for every kind. Arguments: frames, step, kind.
local frames, warmup = tonumber(arg[1]), 5
local kind = arg[3] or "away"
local count = 10000
local seekFrame, finish = assert(loadfile(arg[0]:match("^(.-)[^/]*$") .. "FileSeekWork.lua"))(count,
	kind == "zipskip" and "skip" or kind)

local started
for f = 1, frames do
	if f == warmup + 1 then started = os.clock() end
	seekFrame()
end
finish()
print(string.format("%.9f", (os.clock() - started) / (frames - warmup)))
