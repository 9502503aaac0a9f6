-- Particle sprites as they reach the screen: one runner process draws a
-- layer of particle systems over a frame cleared to grey 0.25, takes the
-- screenshot, and reads its pixels back in onFinish. Every system draws
-- white quads from one deck, so a pixel shows the sprite's pen colour as
-- blended over the grey (premultiplied: source one, dest one minus alpha).
local T = require "KivoScriptTest"

local script = [[
local viewport = KIVOViewport.new()
viewport:setSize(320, 480)
viewport:setScale(320, 480)
local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
KIVORenderMgr.pushRenderPass(layer)
KIVOGfxDevice.setClearColor(0.25, 0.25, 0.25, 1)

local image = KIVOImage.new()
image:init(4, 4)
image:fillRect(0, 0, 4, 4, 1, 1, 1, 1)
local white = KIVOTexture.new()
white:load(image)

-- item k is a 15 x 20 strip k - 1 strips right of the sprite's place, so
-- the pixels tell which item a sprite drew
local deck = KIVOGfxQuadDeck2D.new()
deck:setTexture(white)
deck:reserve(5)
for k = 1, 5 do deck:setRect(k, (k - 1) * 20, -10, (k - 1) * 20 + 15, 10) end

local function makeSystem(x, y, sprites)
	local sys = KIVOParticleSystem.new()
	sys:setDeck(deck)
	sys:reserveSprites(sprites)
	sys:setLoc(x, y)
	layer:insertProp(sys)
	return sys
end

-- a started system with one lasting particle at its origin, whose render
-- script sets the sprite registers given
local S = KIVOParticleScript
local function makeScripted(x, y, registers)
	local render = S.new()
	render:sprite()
	for _, set in ipairs(registers) do render:set(set[1], S.packConst(set[2])) end
	local st = KIVOParticleState.new()
	st:setTerm(1e6)
	st:setRenderScript(render)
	local sys = makeSystem(x, y, 4)
	sys:reserveStates(1)
	sys:setState(1, st)
	sys:reserveParticles(1)
	sys:pushParticle()
	sys:start()
	return sys
end

local orange = { { S.SPRITE_RED, 1 }, { S.SPRITE_GREEN, 0.5 }, { S.SPRITE_BLUE, 0 } }
local function with(extra)
	local registers = { unpack(orange) }
	for _, set in ipairs(extra) do registers[#registers + 1] = set end
	return registers
end
makeScripted(-120, 150, orange)
makeScripted(-60, 150, with { { S.SPRITE_OPACITY, 0.5 } })
makeScripted(0, 150, with { { S.SPRITE_OPACITY, 0.5 }, { S.SPRITE_GLOW, 1 } })
-- deck index 3 of the sprite on top of the system's own index 2
makeScripted(-100, -100, { { S.SPRITE_IDX, 3 } }):setIndex(2)

-- a ring of 2 holding three sprites of a system that never steps: the
-- first is overwritten, the third drawn after (over) the second
local ring = makeSystem(60, 150, 2)
ring:pushSprite(0, 40) ring:setSpriteColor(1, 0, 0, 1)
ring:pushSprite(0, 0) ring:setSpriteColor(0, 1, 0, 1)
ring:pushSprite(8, 0) ring:setSpriteColor(0, 0, 1, 1)

-- world units are pixels, origin in the middle, y up; the picture's rows
-- run down
local points = {
	{ "background", 150, -200 },
	{ "colour", -120 + 4, 150 },
	{ "opacity", -60 + 4, 150 },
	{ "glow", 0 + 4, 150 },
	{ "item 3 without the index", -100 + 47, -100 },
	{ "item 5", -100 + 87, -100 },
	{ "ring: first sprite", 60 + 4, 190 },
	{ "ring: second sprite", 60 + 4, 150 },
	{ "ring: third over second", 60 + 11, 150 },
	{ "ring: third", 60 + 19, 150 },
}
function onFinish()
	local shot = KIVOImage.new()
	shot:load("shot.png")
	for _, point in ipairs(points) do
		local r, g, b = shot:getRGBA(160 + point[2], 240 - point[3])
		print(string.format("%s\t%.3f\t%.3f\t%.3f", point[1], r, g, b))
	end
end
]]

local code, out, err = T.run("--frames 3 --step 0.05 --screenshot shot.png %s", script)
T.expectEqual(code, 0, "exit status: " .. err)

local seen = {}
for name, r, g, b in out:gmatch("([^\t\n]+)\t([%d.]+)\t([%d.]+)\t([%d.]+)\n") do
	seen[name] = { tonumber(r), tonumber(g), tonumber(b) }
end

local expected = {
	["background"] = { 0.25, 0.25, 0.25 },
	["colour"] = { 1, 0.5, 0 },
	-- premultiplied: (0.5, 0.25, 0) over half the grey
	["opacity"] = { 0.625, 0.375, 0.125 },
	-- alpha 0: (0.5, 0.25, 0) added to the whole grey
	["glow"] = { 0.75, 0.5, 0.25 },
	["item 3 without the index"] = { 0.25, 0.25, 0.25 },
	["item 5"] = { 1, 1, 1 },
	["ring: first sprite"] = { 0.25, 0.25, 0.25 },
	["ring: second sprite"] = { 0, 1, 0 },
	["ring: third over second"] = { 0, 0, 1 },
	["ring: third"] = { 0, 0, 1 },
}
-- a step of 8 bits and a little for rounding in the rasterizer
local tolerance = 2.5 / 255
for name, colour in pairs(expected) do
	local got = seen[name]
	if not got then error("no pixel read for " .. name .. " in " .. out) end
	for i = 1, 3 do
		if math.abs(got[i] - colour[i]) > tolerance then
			error(string.format("%s: expected (%.3f, %.3f, %.3f), got (%.3f, %.3f, %.3f)", name,
				colour[1], colour[2], colour[3], got[1], got[2], got[3]))
		end
	end
end
