-- Sound: a tune streamed as music, blips loaded whole as effects, the music
-- group faded out, and bars that show what is sounding.
--
-- Nothing sounds until KIVOFmodStudio.init() has run: before it, sounds
-- load nothing and channels play nothing, without a word. The sounds in
-- sounds/ are made by tools/make-sample-files.py.

KIVOFmodStudio.init()

-- loadBGM streams the file while it plays and plays it in the music group;
-- loadSFX reads it whole and plays it in the effects group
local tune = KIVOFmodStudioSound.new()
tune:loadBGM("sounds/tune.wav")
local blip = KIVOFmodStudioSound.new()
blip:loadSFX("sounds/blip.wav")

local music = KIVOFmodStudioChannel.new()
music:setLooping(true)
music:play(tune)

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution
local viewport = KIVOViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
KIVORenderMgr.pushRenderPass(layer)
KIVOGfxDevice.setClearColor(0.08, 0.08, 0.08, 1)

local image = KIVOImage.new()
image:init(4, 4)
image:fillRect(0, 0, 4, 4, 1, 1, 1, 1)
local white = KIVOTexture.new()
white:load(image)

-- a bar grows rightwards from its prop's place as its x scale goes from 0 to 1
local barDeck = KIVOGfxQuadDeck2D.new()
barDeck:setTexture(white)
barDeck:reserve(1)
barDeck:setRect(1, 0, -20, 600, 20)

local function makeBar(y, r, g, b)
	local bar = KIVOProp2D.new()
	bar:setDeck(barDeck)
	bar:setLoc(-300, y)
	bar:setColor(r, g, b, 1)
	layer:insertProp(bar)
	return bar
end

-- top: the music group's volume; middle: whether the music channel plays;
-- bottom: the blip channel's volume, up at each blip and eased down after
local groupBar = makeBar(120, 0.3, 0.5, 1)
local musicBar = makeBar(0, 0.3, 0.9, 0.4)
local blipBar = makeBar(-120, 1, 0.6, 0.1)

-- a blip every fifth of a second, its channel's volume eased from full to
-- nothing in that time (seekVolume is an action, like every eased change)
local blips = KIVOFmodStudioChannel.new()
local played = 0
KIVOThread.new():run(function()
	while true do
		blips:setVolume(1)
		blips:play(blip)
		played = played + 1
		local fade = blips:seekVolume(0, 0.2, KIVOEaseType.LINEAR)
		while fade:isBusy() do coroutine.yield() end
	end
end)

-- after a quarter second the music group fades out over a second; the
-- channel keeps playing, silent
KIVOThread.new():run(function()
	local timer = KIVOTimer.new()
	timer:setSpan(0.25)
	timer:start()
	while timer:isBusy() do coroutine.yield() end
	timer:setSpan(1)
	timer:start()
	while timer:isBusy() do
		KIVOFmodStudio.setBGMVolume(1 - timer:getTime())
		coroutine.yield()
	end
	KIVOFmodStudio.setBGMVolume(0)
end)

-- the bars follow the sound each frame
KIVOThread.new():run(function()
	while true do
		groupBar:setScl(KIVOFmodStudio.getBGMVolume(), 1)
		musicBar:setScl(music:isPlaying() and 1 or 0.05, 1)
		blipBar:setScl(blips:getVolume(), 1)
		coroutine.yield()
	end
end)

function onFinish()
	print(string.format("music group %.2f, music playing %s, %d blips", KIVOFmodStudio.getBGMVolume(),
		tostring(music:isPlaying()), played))
end
