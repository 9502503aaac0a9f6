-- The engine's side of the sprite pair: 10,000 16 x 16 sprites of one quad
-- deck, each moved every frame by a script loop, drawn in one layer over
-- the whole window. Prints the frames per second after the warm-up; the
-- runner passes the warm-up and the timed frames as arguments.
local socket = require "socket"

local warmup = tonumber(arg[1]) or 60
local timed = tonumber(arg[2]) or 300
local count = tonumber(arg[3]) or 10000

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution

local viewport = KIVOViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
KIVORenderMgr.pushRenderPass(layer)
KIVOGfxDevice.setClearColor(0, 0, 0, 1)

-- four 16 x 16 cells of one colour each, one deck item per cell
local image = KIVOImage.new()
image:init(32, 32)
image:fillRect(0, 0, 16, 16, 1, 0, 0, 1)
image:fillRect(16, 0, 32, 16, 0, 1, 0, 1)
image:fillRect(0, 16, 16, 32, 0, 0, 1, 1)
image:fillRect(16, 16, 32, 32, 1, 1, 1, 1)
local texture = KIVOTexture.new()
texture:load(image)

local deck = KIVOGfxQuadDeck2D.new()
deck:setTexture(texture)
deck:reserve(4)
for i = 1, 4 do
	local u, v = (i - 1) % 2 * 0.5, math.floor((i - 1) / 2) * 0.5
	deck:setRect(i, -8, -8, 8, 8)
	deck:setUVRect(i, u, v + 0.5, u + 0.5, v)
end

-- the same start for both sides: a small linear congruential sequence
local seed = 12345
local function random()
	seed = (seed * 1103515245 + 12345) % 2147483648
	return seed / 2147483648
end

local halfWidth, halfHeight = width / 2 - 8, height / 2 - 8
local props, xs, ys, dxs, dys = {}, {}, {}, {}, {}
for i = 1, count do
	local prop = KIVOProp2D.new()
	prop:setDeck(deck)
	prop:setIndex((i - 1) % 4 + 1)
	xs[i] = (random() * 2 - 1) * halfWidth
	ys[i] = (random() * 2 - 1) * halfHeight
	dxs[i] = random() * 4 - 2
	dys[i] = random() * 4 - 2
	prop:setLoc(xs[i], ys[i])
	layer:insertProp(prop)
	props[i] = prop
end

local frame = 0
local started
KIVOCoroutine.new():run(function()
	while true do
		frame = frame + 1
		if frame == warmup + 1 then
			started = socket.gettime()
		elseif frame == warmup + timed + 1 then
			print(string.format("kivo %.2f", timed / (socket.gettime() - started)))
			io.stdout:flush()
		end
		for i = 1, count do
			local x, y = xs[i] + dxs[i], ys[i] + dys[i]
			if x < -halfWidth or x > halfWidth then dxs[i] = -dxs[i] end
			if y < -halfHeight or y > halfHeight then dys[i] = -dys[i] end
			xs[i], ys[i] = x, y
			props[i]:setLoc(x, y)
		end
		coroutine.yield()
	end
end)
