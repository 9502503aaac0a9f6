-- The same easing as EaseDrivers.kivo.lua over plain tables under stock
-- lua5.1: 10,000 drivers, each adding the eased change of its step to the x
-- and y of its own table. Arguments: frames, step.
local frames, step, warmup = tonumber(arg[1]), tonumber(arg[2]), 5
local count = 10000

-- the engine's smooth curve: in and out with the fourth power
local function smooth(t)
	local u = 2 * t
	if t < 0.5 then
		u = u * u
		return u * u * 0.5
	end
	u = (u - 2) * (u - 2)
	return (2 - u * u) * 0.5
end

local function clamp(t)
	if t < 0 then return 0 elseif t > 1 then return 1 end
	return t
end

local objects, drivers = {}, {}
for i = 1, count do
	objects[i] = { x = 0, y = 0, z = 0 }
	drivers[i] = { object = objects[i], time = 0, length = 1000, dx = 100 + i % 7, dy = 50 + i % 5 }
end

local function frame()
	for i = 1, count do
		local driver = drivers[i]
		local t0 = clamp(driver.time / driver.length)
		driver.time = driver.time + step
		local t1 = clamp(driver.time / driver.length)
		local object = driver.object
		object.x = object.x + (driver.dx * smooth(t1) - driver.dx * smooth(t0))
		object.y = object.y + (driver.dy * smooth(t1) - driver.dy * smooth(t0))
	end
end

local started
for f = 1, frames do
	if f == warmup + 1 then started = os.clock() end
	frame()
end
assert(objects[count].x > 0 and objects[count].y > 0, "the tables did not move")
print(string.format("%.9f", (os.clock() - started) / (frames - warmup)))
