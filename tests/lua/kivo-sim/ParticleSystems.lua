-- Particle systems and emitters under the runner's stepped simulation, and
-- scripts that misuse them.
local T = require("KivoScriptTest")

-- a timed emitter fills a pool of 4 over 10 frames; particles of a state
-- with a term of 0.25 s end, and the system turns idle once the emitter stops
local status, out, err = T.run("--frames 40 --step 0.05 %s", [[
	local S = KIVOParticleScript
	local init = S.new()
	init:add(S.packReg(1), S.packReg(1), S.packConst(1))
	local st = KIVOParticleState.new()
	st:setTerm(0.25) st:setInitScript(init) st:setDamping(1)
	local sys = KIVOParticleSystem.new()
	sys:reserveStates(1) sys:setState(1, st) sys:reserveParticles(4, 1) sys:reserveSprites(4)
	sys:start()
	local e = KIVOParticleTimedEmitter.new()
	e:setSystem(sys) e:setFrequency(0.1) e:setEmission(2, 2) e:setRadius(1, 2) e:start()
	local stops = 0
	local t = KIVOTimer.new() t:setSpan(1)
	t:setListener(KIVOTimer.EVENT_TIMER_END_SPAN, function() e:stop() end)
	t:start()
	print(sys:pushSprite(0, 0), sys:isIdle(), KIVOParticleSystem.getClassName())
	function onFinish()
		print("idle", sys:isIdle(), e:isActive(), sys:isActive())
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectEqual(out, "false\ttrue\tKIVOParticleSystem\nidle\ttrue\tfalse\ttrue\n", "output")

-- misuse: finalizers called by hand, wrong kinds, states swapped mid-run,
-- reserves while particles live
status, out, err = T.run("--frames 6 --step 0.1 %s", [[
	local st = KIVOParticleState.new()
	st:setNext(st)
	local sys = KIVOParticleSystem.new()
	sys:reserveStates(2) sys:setState(1, st) sys:setState(0, st) sys:setState(3, st) sys:setState(2, "x")
	sys:reserveParticles(3, 300)
	sys:reserveParticles(3)
	sys:surge(10, 1, 2)
	sys:start()
	local e = KIVOParticleDistanceEmitter.new()
	e:setSystem(KIVOParticleState.new())
	e:setSystem(sys) e:setDistance(0) e:start()
	e:setRect(10, 10, -10, -10)
	e.surge("e")
	local timer = KIVOTimer.new() timer:setSpan(0.25)
	timer:setListener(KIVOTimer.EVENT_TIMER_END_SPAN, function()
		sys:reserveStates(0)
		sys:reserveParticles(2)
		getmetatable(st).__gc(st)
		getmetatable(e).__gc(e)
	end)
	timer:start()
	sys.setSpriteColor(st)
	sys:setSpriteColor(1, 1, 1, 1)
	function onFinish()
		print("done", sys:isIdle(), sys:pushParticle(), sys:getState(1))
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "refused 300 user registers", "too many registers logged")
T.expectMatch(out, "Bad cast at position 2: unexpected 'KIVOParticleState'", "an emitter's system must be one")
T.expectMatch(out, "done\ttrue\tfalse\n$", "idle, nothing to push without states")
