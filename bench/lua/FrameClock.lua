-- Loaded by the engine scripts with the frame count and the warm-up frames:
-- starts the action that marks the CPU clock once the warm-up is over
-- (started first, it steps before any other action, so whole frames are
-- timed) and returns the function that gives the seconds per frame since.
local frames, warmup = ...
local started
local clock = KIVOCoroutine.new()
clock:run(function()
	for _ = 1, warmup do coroutine.yield() end
	started = os.clock()
end)
return function()
	return (os.clock() - started) / (frames - warmup)
end
