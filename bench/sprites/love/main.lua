-- The peer's side of the sprite pair: the same 10,000 16 x 16 sprites,
-- each a quad of one image drawn with love.graphics.draw, moved every frame
-- by the same loop. Its own run loop: no sleep between frames, each frame
-- ended by the swap. Prints the frames per second after the warm-up.
local warmup = tonumber(os.getenv("SPRITES_WARMUP")) or 60
local timed = tonumber(os.getenv("SPRITES_FRAMES")) or 300
local count = tonumber(os.getenv("SPRITES_COUNT")) or 10000

local image, quads
local xs, ys, dxs, dys = {}, {}, {}, {}
local width, height, halfWidth, halfHeight

local seed = 12345
local function random()
	seed = (seed * 1103515245 + 12345) % 2147483648
	return seed / 2147483648
end

local function setup()
	width, height = love.graphics.getDimensions()
	local data = love.image.newImageData(32, 32)
	data:mapPixel(function(x, y)
		if y < 16 then
			if x < 16 then return 1, 0, 0, 1 end
			return 0, 1, 0, 1
		end
		if x < 16 then return 0, 0, 1, 1 end
		return 1, 1, 1, 1
	end)
	image = love.graphics.newImage(data)
	image:setFilter("linear", "linear")
	quads = {}
	for i = 1, 4 do
		quads[i] = love.graphics.newQuad((i - 1) % 2 * 16, math.floor((i - 1) / 2) * 16, 16, 16, 32, 32)
	end
	-- positions about the centre, as the engine's; drawn from a corner
	halfWidth, halfHeight = width / 2 - 8, height / 2 - 8
	for i = 1, count do
		xs[i] = (random() * 2 - 1) * halfWidth
		ys[i] = (random() * 2 - 1) * halfHeight
		dxs[i] = random() * 4 - 2
		dys[i] = random() * 4 - 2
	end
end

local function update()
	for i = 1, count do
		local x, y = xs[i] + dxs[i], ys[i] + dys[i]
		if x < -halfWidth or x > halfWidth then dxs[i] = -dxs[i] end
		if y < -halfHeight or y > halfHeight then dys[i] = -dys[i] end
		xs[i], ys[i] = x, y
	end
end

local function draw()
	local ox, oy = width / 2 - 8, height / 2 - 8
	for i = 1, count do
		love.graphics.draw(image, quads[(i - 1) % 4 + 1], ox + xs[i], oy - ys[i])
	end
end

function love.run()
	setup()
	local frame = 0
	local started
	return function()
		love.event.pump()
		for name in love.event.poll() do
			if name == "quit" then return 0 end
		end
		frame = frame + 1
		if frame == warmup + 1 then
			started = love.timer.getTime()
		elseif frame == warmup + timed + 1 then
			print(string.format("love %.2f", timed / (love.timer.getTime() - started)))
			io.stdout:flush()
			return 0
		end
		update()
		love.graphics.origin()
		love.graphics.clear(0, 0, 0, 1)
		draw()
		love.graphics.present()
	end
end
