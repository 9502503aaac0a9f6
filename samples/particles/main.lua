-- Particles: on the left a fountain described by a particle-description
-- file, on the right sparks whose every step is a particle script.
--
-- One 2D layer, a world unit to the pixel, origin in the middle, y up.

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution
local viewport = KIVOViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
KIVORenderMgr.pushRenderPass(layer)
KIVOGfxDevice.setClearColor(0.05, 0.05, 0.1, 1)

-- every particle is drawn as a soft white dot one unit across, scaled and
-- tinted by its sprite
local image = KIVOImage.new()
image:init(32, 32)
image:fillCircle(16, 16, 15, 1, 1, 1, 1)
local dot = KIVOTexture.new()
dot:load(image)
local deck = KIVOGfxQuadDeck2D.new()
deck:setTexture(dot)
deck:reserve(1)
deck:setRect(1, -0.5, -0.5, 0.5, 0.5)

-- The fountain: the file's plugin moves and colours each particle over its
-- life; the emitter surges as often and as many as the file says. Emitters
-- place particles in the system's space: the system stays at the origin
-- and the emitter is where the water springs.
local fountainPlugin = KIVOParticlePexPlugin.load("fountain.pex")
local fountainState = KIVOParticleState.new()
fountainState:setTerm(fountainPlugin:getLifespan())
fountainState:setPlugin(fountainPlugin)

local fountain = KIVOParticleSystem.new()
fountain:reserveParticles(fountainPlugin:getMaxParticles(), fountainPlugin:getSize())
fountain:reserveSprites(fountainPlugin:getMaxParticles())
fountain:reserveStates(1)
fountain:setState(1, fountainState)
fountain:setDeck(deck)
fountain:setBlendMode(fountainPlugin:getBlendMode())
fountain:start()
layer:insertProp(fountain)

local fountainEmitter = KIVOParticleTimedEmitter.new()
fountainEmitter:setSystem(fountain)
fountainEmitter:setRect(fountainPlugin:getRect())
fountainEmitter:setFrequency(fountainPlugin:getFrequency())
fountainEmitter:setEmission(fountainPlugin:getEmission())
fountainEmitter:setLoc(-220, -250)
fountainEmitter:start()

-- The sparks: scripts written one instruction per call. The init script
-- gives each spark a random velocity; the state's linear force pulls it
-- down; the render script draws it blue, shrinking and fading over its life.
local S = KIVOParticleScript
local init = S.new()
init:randVec(S.PARTICLE_DX, S.PARTICLE_DY, S.packConst(60), S.packConst(220))

local render = S.new()
render:sprite()
render:set(S.SPRITE_RED, S.packConst(0.3))
render:set(S.SPRITE_GREEN, S.packConst(0.6))
render:set(S.SPRITE_BLUE, S.packConst(1))
render:ease(S.SPRITE_OPACITY, S.packConst(1), S.packConst(0.2), KIVOEaseType.LINEAR)
render:ease(S.SPRITE_X_SCL, S.packConst(16), S.packConst(4), KIVOEaseType.LINEAR)
render:ease(S.SPRITE_Y_SCL, S.packConst(16), S.packConst(4), KIVOEaseType.LINEAR)

local pull = KIVOParticleForce.new()
pull:initLinear(0, -150)

local sparkState = KIVOParticleState.new()
sparkState:setTerm(1.2)
sparkState:setInitScript(init)
sparkState:setRenderScript(render)
sparkState:pushForce(pull)

local sparks = KIVOParticleSystem.new()
sparks:reserveParticles(200)
sparks:reserveSprites(200)
sparks:reserveStates(1)
sparks:setState(1, sparkState)
sparks:setDeck(deck)
sparks:start()
layer:insertProp(sparks)

-- a burst of sparks every half second from a coroutine
KIVOThread.new():run(function()
	while true do
		sparks:surge(40, 220, 60)
		local timer = KIVOTimer.new()
		timer:setSpan(0.5)
		timer:start()
		while timer:isBusy() do coroutine.yield() end
	end
end)
