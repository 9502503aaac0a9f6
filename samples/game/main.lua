-- Catch the Spark: a spark glides from place to place; touch it (or click
-- it) before it moves on. Each catch adds a bar at the bottom and flashes
-- the screen. Until the engine has layers and props, the frame buffer's
-- render callback draws the scene with KIVODraw, in the screen's own
-- coordinates from -1 to 1.

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution

-- screen pixels (y down) into drawing coordinates (y up)
local function toView(x, y)
	return x / width * 2 - 1, 1 - y / height * 2
end

-- the spark's stops, in drawing coordinates
local spots = { { 0.5, 0.5 }, { -0.6, 0.3 }, { 0.1, -0.5 }, { -0.3, -0.2 }, { 0.6, -0.6 }, { -0.5, 0.7 } }
local spark = KIVOTransform2D.new()
spark:setLoc(spots[1][1], spots[1][2])
-- its size up the screen; across, the same size in pixels
local sparkRadius = 0.12
local aspect = height / width
local caught = 0
local flash = KIVOTransform2D.new()
flash:setScl(0, 1)

-- a texture drawn with no area: drawing it flushes the lines drawn before it
local flushTexture = KIVOImageTexture.new()
flushTexture:init(1, 1)

KIVOGfxDevice.setClearColor(0.05, 0.07, 0.15, 1)

local function drawScene()
	KIVODraw.drawTexture(0, 0, 0, 0, flushTexture)

	local glow = flash:getScl()
	if glow > 0 then
		KIVOGfxDevice.setPenColor(0.2 * glow, 0.3 * glow, 0.5 * glow, 1)
		KIVODraw.fillRect(-1, -1, 1, 1)
	end

	-- the grid the spark moves over
	KIVOGfxDevice.setPenColor(0.15, 0.2, 0.35, 1)
	for i = -4, 4 do
		KIVODraw.drawLine(i / 5, -1, i / 5, 1)
		KIVODraw.drawLine(-1, i / 5, 1, i / 5)
	end

	local x, y = spark:getLoc()
	KIVOGfxDevice.setPenColor(1, 0.75, 0.2, 1)
	KIVODraw.fillEllipse(x, y, sparkRadius * 0.6 * aspect, sparkRadius * 0.6, 24)
	KIVOGfxDevice.setPenColor(1, 0.95, 0.6, 1)
	KIVODraw.drawEllipse(x, y, sparkRadius * aspect, sparkRadius, 24)
	KIVODraw.drawLine(x - sparkRadius * 1.5 * aspect, y, x + sparkRadius * 1.5 * aspect, y)
	KIVODraw.drawLine(x, y - sparkRadius * 1.5, x, y + sparkRadius * 1.5)

	-- one bar per catch, along the bottom
	KIVOGfxDevice.setPenColor(0.3, 0.9, 0.5, 1)
	for i = 1, math.min(caught, 19) do
		local left = -1 + i * 0.1 - 0.08
		KIVODraw.fillRect(left, -0.98, left + 0.06, -0.9)
	end

	KIVODraw.drawTexture(0, 0, 0, 0, flushTexture)
end

KIVOGfxDevice.getFrameBuffer():onRender(drawScene)

-- the spark's path: a new spot every second and a half, eased there
local mover = KIVOThread.new()
mover:run(function()
	local index = 2
	while true do
		local spot = spots[index]
		local action = spark:seekLoc(spot[1], spot[2], 1.0, KIVOEaseType.SMOOTH)
		while action:isBusy() do coroutine.yield() end
		local rest = KIVOTimer.new()
		rest:setSpan(0.5)
		rest:start()
		while rest:isBusy() do coroutine.yield() end
		index = index % #spots + 1
	end
end)

KIVOInputMgr.device.touch:setCallback(function(kind, slot, x, y, taps)
	if kind ~= KIVOTouchSensor.TOUCH_DOWN then return end
	local tx, ty = toView(x, y)
	local sx, sy = spark:getLoc()
	if ((tx - sx) / aspect) ^ 2 + (ty - sy) ^ 2 <= (sparkRadius * 1.5) ^ 2 then
		caught = caught + 1
		print("caught the spark", caught)
		flash:setScl(1, 1)
		flash:seekScl(0, 1, 0.4, KIVOEaseType.EASE_OUT)
	end
end)

KIVOApp.setListener(KIVOApp.SESSION_END, function()
	print("session ends with " .. caught .. " caught")
end)
