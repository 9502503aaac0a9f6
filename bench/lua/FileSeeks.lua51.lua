-- The same 10,000 seeks a frame as FileSeeks.kivo.lua by stock lua5.1.
-- Arguments: frames, step.
local frames, warmup = tonumber(arg[1]), 5
local count = 10000
local seekFrame, finish = assert(loadfile(arg[0]:match("^(.-)[^/]*$") .. "FileSeekWork.lua"))(count)

local started
for f = 1, frames do
	if f == warmup + 1 then started = os.clock() end
	seekFrame()
end
finish()
print(string.format("%.9f", (os.clock() - started) / (frames - warmup)))
