-- 10,000 coroutines, each yielding at once whenever it is resumed. Prints
-- the seconds of CPU time per frame past the warm-up frames; run as
-- `kivo --no-gl --frames N --step S`.
local frames = tonumber(arg[1])
local count = 10000
local secondsPerFrame = assert(loadfile(arg[0]:match("^(.-)[^/]*$") .. "FrameClock.lua"))(frames, 5)

local resumes = 0
local threads = {}
for i = 1, count do
	threads[i] = KIVOCoroutine.new()
	threads[i]:run(function()
		while true do
			resumes = resumes + 1
			coroutine.yield()
		end
	end)
end

function onFinish()
	-- the runner steps once more before the frames, for the started actions
	assert(resumes >= count * frames, "resumed " .. resumes .. " times")
	print(string.format("%.9f", secondsPerFrame()))
end
