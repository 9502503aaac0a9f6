-- 10,000 seeks of a script's file a frame (see FileSeekWork.lua). Prints
-- the seconds of CPU time per frame past the warm-up frames; run as
-- `kivo --no-gl --frames N --step S`.
local frames = tonumber(arg[1])
local count = 10000
local here = arg[0]:match("^(.-)[^/]*$")
local secondsPerFrame = assert(loadfile(here .. "FrameClock.lua"))(frames, 5)
local seekFrame, finish = assert(loadfile(here .. "FileSeekWork.lua"))(count)

local seeks = 0
KIVOCoroutine.new():run(function()
	while true do
		seekFrame()
		seeks = seeks + count
		coroutine.yield()
	end
end)

function onFinish()
	finish()
	assert(seeks >= count * frames, "sought " .. seeks .. " times")
	print(string.format("%.9f", secondsPerFrame()))
end
