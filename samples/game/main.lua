-- Catch the Spark: a spark glides from place to place over a field of
-- twinkling stars; touch it (or click it) before it moves on. Each catch
-- adds a bar at the bottom and flashes the screen.
--
-- The scene is one 2D layer seen through a viewport one world unit to the
-- pixel, origin in the middle, y up. Every sprite is a prop drawing a quad
-- deck whose texture is painted here into an image: the game needs no files.

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution

local viewport = KIVOViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)

local camera = KIVOCamera2D.new()

local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
layer:setCamera(camera)
layer:setSortMode(KIVOLayer2D.SORT_PRIORITY_ASCENDING)
KIVORenderMgr.pushRenderPass(layer)

KIVOGfxDevice.setClearColor(0.05, 0.07, 0.15, 1)

-- a texture painted by `paint(image)` on a blank size × size image
local function makeTexture(size, paint)
	local image = KIVOImage.new()
	image:init(size, size)
	paint(image, size)
	local texture = KIVOTexture.new()
	texture:load(image)
	return texture
end

-- a deck of one quad, w × h world units around the prop's origin
local function makeDeck(texture, w, h)
	local deck = KIVOGfxQuadDeck2D.new()
	deck:setTexture(texture)
	deck:reserve(1)
	deck:setRect(1, -w / 2, -h / 2, w / 2, h / 2)
	return deck
end

local function makeSprite(deck, priority, x, y)
	local prop = KIVOProp2D.new()
	prop:setDeck(deck)
	prop:setPriority(priority)
	prop:setLoc(x, y)
	layer:insertProp(prop)
	return prop
end

local solid = makeTexture(4, function(image) image:fillRect(0, 0, 4, 4, 1, 1, 1, 1) end)

-- the flash: a white sheet over the whole screen, tinted clear until a catch
local flash = makeSprite(makeDeck(solid, width, height), 1, 0, 0)
flash:setColor(0, 0, 0, 0)

-- stars, dim until one twinkles
local starDeck = makeDeck(makeTexture(8, function(image)
	image:fillRect(3, 0, 5, 8, 0.6, 0.7, 1, 1)
	image:fillRect(0, 3, 8, 5, 0.6, 0.7, 1, 1)
end), 8, 8)
local stars = {}
for i, place in ipairs { { -380, 220 }, { -200, 60 }, { -60, 250 }, { 90, -120 }, { 330, 40 },
		{ 420, -230 }, { -300, -140 }, { 200, 260 }, { -120, -250 }, { 20, 110 } } do
	stars[i] = makeSprite(starDeck, 2, place[1], place[2])
	stars[i]:setColor(0.4, 0.4, 0.4, 0.4)
end

-- the spark: a warm core in a pale halo, with four rays that turn
local sparkRadius = 24
local spark = makeSprite(makeDeck(makeTexture(64, function(image, size)
	local c = size / 2
	image:fillRect(c - 1, 0, c + 1, size, 1, 0.95, 0.6, 1)
	image:fillRect(0, c - 1, size, c + 1, 1, 0.95, 0.6, 1)
	image:fillCircle(c, c, 20, 1, 0.95, 0.6, 1)
	image:fillCircle(c, c, 16, 1, 0.75, 0.2, 1)
end), 64 * 1.5, 64 * 1.5), 3, 0, 0)

-- one bar per catch, along the bottom
local barDeck = makeDeck(solid, 28, 24)
local caught = 0

-- the spark's stops, as fractions of the half screen
local spots = { { 0.5, 0.5 }, { -0.6, 0.3 }, { 0.1, -0.5 }, { -0.3, -0.2 }, { 0.6, -0.6 }, { -0.5, 0.7 } }
local function spot(i) return spots[i][1] * width / 2, spots[i][2] * height / 2 end
spark:setLoc(spot(1))

local function wait(seconds)
	local timer = KIVOTimer.new()
	timer:setSpan(seconds)
	timer:start()
	while timer:isBusy() do coroutine.yield() end
end

-- the spark's path: a new spot every second and a half, eased there
KIVOThread.new():run(function()
	local index = 2
	while true do
		local x, y = spot(index)
		-- a quarter turn for each leg, at an even pace
		spark:moveRot(90, 1.5, KIVOEaseType.LINEAR)
		local action = spark:seekLoc(x, y, 1.0, KIVOEaseType.SMOOTH)
		while action:isBusy() do coroutine.yield() end
		wait(0.5)
		index = index % #spots + 1
	end
end)

-- a star lights up and fades every few tenths of a second
KIVOThread.new():run(function()
	local index = 1
	while true do
		local star = stars[index]
		star:setColor(1, 1, 1, 1)
		star:seekColor(0.4, 0.4, 0.4, 0.4, 0.8, KIVOEaseType.EASE_OUT)
		wait(0.3)
		index = index % #stars + 1
	end
end)

KIVOInputMgr.device.touch:setCallback(function(kind, slot, x, y, taps)
	if kind ~= KIVOTouchSensor.TOUCH_DOWN then return end
	local tx, ty = layer:wndToWorld(x, y)
	local sx, sy = spark:getLoc()
	if (tx - sx) ^ 2 + (ty - sy) ^ 2 > (sparkRadius * 2) ^ 2 then return end
	caught = caught + 1
	print("caught the spark", caught)
	flash:setColor(0.2, 0.3, 0.5, 0)
	flash:seekColor(0, 0, 0, 0, 0.25, KIVOEaseType.EASE_OUT)
	if caught <= 30 then
		local bar = makeSprite(barDeck, 4, -width / 2 + caught * 32 - 8, -height / 2 + 20)
		bar:setColor(0.3, 0.9, 0.5, 1)
		bar:setScl(1, 0)
		bar:seekScl(1, 1, 0.2, KIVOEaseType.EASE_OUT)
	end
end)

KIVOApp.setListener(KIVOApp.SESSION_END, function()
	print("session ends with " .. caught .. " caught")
end)
