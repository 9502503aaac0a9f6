-- The same 10,000 coroutines as Coroutines.kivo.lua resumed by stock
-- lua5.1, each with the step and the simulation's step as the engine
-- resumes them. Arguments: frames, step.
local frames, step, warmup = tonumber(arg[1]), tonumber(arg[2]), 5
local count = 10000

local resumes = 0
local threads = {}
for i = 1, count do
	threads[i] = coroutine.create(function()
		while true do
			resumes = resumes + 1
			coroutine.yield()
		end
	end)
end

local resume = coroutine.resume
local started
for f = 1, frames do
	if f == warmup + 1 then started = os.clock() end
	for i = 1, count do resume(threads[i], step, step) end
end
assert(resumes == count * frames, "resumed " .. resumes .. " times")
print(string.format("%.9f", (os.clock() - started) / (frames - warmup)))
