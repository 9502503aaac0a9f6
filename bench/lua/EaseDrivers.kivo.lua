-- 10,000 ease drivers, each moving the x and y of its own transform over
-- 1000 seconds on the smooth curve. Prints the seconds of CPU time per frame
-- past the warm-up frames; run as `kivo --no-gl --frames N --step S`.
local frames = tonumber(arg[1])
local count = 10000
local secondsPerFrame = assert(loadfile(arg[0]:match("^(.-)[^/]*$") .. "FrameClock.lua"))(frames, 5)

local transforms, drivers = {}, {}
for i = 1, count do
	local transform = KIVOTransform.new()
	transforms[i] = transform
	drivers[i] = transform:moveLoc(100 + i % 7, 50 + i % 5, 0, 1000, KIVOEaseType.SMOOTH)
end

function onFinish()
	local x, y = transforms[count]:getLoc()
	assert(x > 0 and y > 0, "the transforms did not move")
	print(string.format("%.9f", secondsPerFrame()))
end
