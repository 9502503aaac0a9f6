-- Particle scripts, states, forces and description files as scripts use and
-- misuse them.
local T = require("KivoScriptTest")

T.writeFile("smoke.pex", [[
<particleEmitterConfig>
  <maxParticles value="500"/><particleLifeSpan value="2"/>
  <speedVariance value="3"/><texture name="smoke.png"/>
  <blendFuncSource value="12345"/>
</particleEmitterConfig>
]])

local status, out, err = T.run("--frames 1 %s", [[
	local S = KIVOParticleScript
	-- builders with wrong kinds and by hand
	local s = S.new()
	s:add(S.PARTICLE_X, "x", {})
	s.sprite(KIVOParticleState.new())
	getmetatable(s).__gc(s)
	s:wrap(S.PARTICLE_X, S.packConst(1e30), S.packConst(0), S.packConst(1))
	s:cycle(S.PARTICLE_Y, S.packConst(5), S.packConst(1), S.packConst(1))
	local st = KIVOParticleState.new()
	st:setRenderScript(s)
	st:setInitScript(S.new())
	st:setMass("heavy")
	st:setNext(st)
	st:pushForce(KIVOParticleForce.new())
	getmetatable(st).__gc(st)

	local f = KIVOParticleForce.new()
	f:initBasin(0, 5)
	f:setType()
	f.initRadial("f")

	local p = KIVOParticlePexPlugin.load("smoke.pex")
	print(p:getSize(), p:getEmission(), string.format("%.3f", p:getFrequency()), p:getBlendMode())
	print(p:getTextureName():match("smoke.png$"), p.getSize(KIVOParticleForce.new()))
	print(KIVOParticlePexPlugin.load("missing.pex"), KIVOParticlePexPlugin.load(nil))
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "blendFuncSource 12345 is no GL blend factor", "unknown blend factor logged")
T.expectMatch(out, "5\t13\t0.052\t2\t5\n", "a filled plugin despite the bad factor")
T.expectMatch(out, "\nsmoke.png\n", "texture beside the file; getSize of a force gives nothing")
T.expectMatch(out, "File not found: [^\n]*missing.pex", "missing file logged")
T.expectMatch(out, "Param type mismatch: check function call\n", "the wrong kind logged")
T.expectMatch(out, "\nnil\n$", "nothing for the missing file and the wrong kind")
