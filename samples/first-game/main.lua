-- Coin Catcher: a spinning coin hops from spot to spot; tap it, or move
-- the catcher over it with the arrow keys and press space, before it hops.
-- The best score is kept in the game's documents folder.

-- The screen: a viewport a world unit to the pixel, origin in the middle,
-- y up; a camera to look through; a layer that draws what is put in it.
local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution

local viewport = KIVOViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)

local camera = KIVOCamera2D.new()

local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
layer:setCamera(camera)
KIVORenderMgr.pushRenderPass(layer)

KIVOGfxDevice.setClearColor(0.1, 0.2, 0.3, 1)

-- The coin: a sprite sheet of two frames, 64 pixels each, side by side in
-- coin.png. Item 1 of the deck shows the left frame, item 2 the right one.
local texture = KIVOTexture.new()
texture:load("coin.png")

local deck = KIVOGfxQuadDeck2D.new()
deck:setTexture(texture)
deck:reserve(2)
for item = 1, 2 do
	deck:setRect(item, -48, -48, 48, 48)
	deck:setUVRect(item, (item - 1) / 2, 0, item / 2, 1)
end

local coin = KIVOProp2D.new()
coin:setDeck(deck)
coin:setIndex(1)
layer:insertProp(coin)

-- The score: a text box with a style (font, size, colour).
local font = KIVOFont.new()
font:load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")

local style = KIVOTextStyle.new()
style:setFont(font)
style:setSize(32)
style:setColor(1, 1, 1, 1)

local scoreBox = KIVOTextBox.new()
scoreBox:setStyle(style)
scoreBox:setRect(-width / 2 + 20, height / 2 - 70, width / 2 - 20, height / 2 - 20)
scoreBox:setYFlip(true)
layer:insertProp(scoreBox)

-- The best score, read from the documents folder if an earlier run saved it.
-- A save writes a new file and puts it in the old one's place only once it
-- is whole, so a game killed while saving, or a full disk, keeps the old best.
local documents = KIVOEnvironment.documentDirectory
local bestFile = documents .. "/best.txt"

local function loadBest()
	local file = io.open(bestFile, "r")
	if not file then return 0 end
	local best = tonumber(file:read("*l")) or 0
	file:close()
	return best
end

local function saveBest(best)
	local buffer = KIVODataBuffer.new()
	buffer:setString(best .. "\n")
	buffer:save(bestFile)
end

local score, best = 0, loadBest()

local function showScore()
	scoreBox:setString(string.format("Score %d   Best %d", score, best))
end
showScore()

-- The sound: nothing plays until the sound system is started.
KIVOFmodStudio.init()

local blip = KIVOFmodStudioSound.new()
blip:loadSFX("blip.wav")
local channel = KIVOFmodStudioChannel.new()

-- Coroutines: functions that run a little each frame. The first spins the
-- coin by showing its two frames in turn; the second moves it on.
local function wait(seconds)
	local timer = KIVOTimer.new()
	timer:setSpan(seconds)
	timer:start()
	while timer:isBusy() do coroutine.yield() end
end

KIVOThread.new():run(function()
	while true do
		coin:setIndex(1)
		wait(0.2)
		coin:setIndex(2)
		wait(0.2)
	end
end)

local spots = { { -250, 100 }, { 300, -150 }, { 50, 180 }, { -320, -200 }, { 250, 150 } }
local spot = 1

local function hop()
	spot = spot % #spots + 1
	coin:seekLoc(spots[spot][1], spots[spot][2], 0.3, KIVOEaseType.EASE_IN)
end

coin:setLoc(spots[1][1], spots[1][2])
KIVOThread.new():run(function()
	while true do
		wait(2)
		hop()
	end
end)

-- Catching the coin: a blip, a point, the best score saved when beaten,
-- and the coin hops on. A tap catches it, and so does the catcher.
local function catch()
	channel:play(blip)
	score = score + 1
	if score > best then
		best = score
		saveBest(best)
	end
	showScore()
	print("caught! score " .. score .. ", best " .. best .. " (saved in " .. bestFile .. ")")
	hop()
end

-- Touches: the callback gets window pixels; the layer turns them into
-- world units, and the coin says whether the point is inside it.
KIVOInputMgr.device.touch:setCallback(function(kind, slot, x, y)
	if kind ~= KIVOTouchSensor.TOUCH_DOWN then return end
	local worldX, worldY = layer:wndToWorld(x, y)
	if not coin:inside(worldX, worldY) then return end
	catch()
end)

-- The catcher: a ring drawn into an image, white with a clear middle.
local ring = KIVOImage.new()
ring:init(64, 64)
ring:fillCircle(32, 32, 31, 1, 1, 1, 1)
ring:fillCircle(32, 32, 25, 0, 0, 0, 0)
local ringTexture = KIVOTexture.new()
ringTexture:load(ring)

local ringDeck = KIVOGfxQuadDeck2D.new()
ringDeck:setTexture(ringTexture)
ringDeck:reserve(1)
ringDeck:setRect(1, -32, -32, 32, 32)

local catcher = KIVOProp2D.new()
catcher:setDeck(ringDeck)
catcher:setLoc(0, -250)
layer:insertProp(catcher)

-- Keys: the arrow keys move the catcher, the space bar catches the coin
-- when the catcher is over it. A coroutine asks the keyboard every frame;
-- the time a frame took is the difference of the elapsed time.
local keyboard = KIVOInputMgr.device.keyboard
local RIGHT, LEFT, DOWN, UP = 335, 336, 337, 338
local speed = 400

KIVOThread.new():run(function()
	local last = KIVOSim.getElapsedTime()
	while true do
		coroutine.yield()
		local now = KIVOSim.getElapsedTime()
		local step = (now - last) * speed
		last = now
		local x, y = catcher:getLoc()
		if keyboard:keyIsDown(LEFT) then x = x - step end
		if keyboard:keyIsDown(RIGHT) then x = x + step end
		if keyboard:keyIsDown(DOWN) then y = y - step end
		if keyboard:keyIsDown(UP) then y = y + step end
		x = math.max(-width / 2, math.min(width / 2, x))
		y = math.max(-height / 2, math.min(height / 2, y))
		catcher:setLoc(x, y)
		if keyboard:keyDown(" ") and coin:inside(x, y) then catch() end
	end
end)
