-- Every number argument is read as Lua's own functions read it: a numeric
-- string for its number. Anything else but nil is logged as a mismatch on
-- the caller's line, counted as the call counts, and the default taken.
local T = require "KivoScriptTest"

local setup = "t = KIVOTransform.new() p = KIVOProp2D.new() tm = KIVOTimer.new()\n"

local read = {
	{ "print(t:modelToWorld('3', '4', 0))", "3\t4\t0" },
	{ "print(t:worldToModel(' 0x10 ', '2e1'))", "16\t20\t0" },
	{ "print(p:modelToWorld('5', '6'))", "5\t6" },
	{ "tm:setTime('0.5') print(tm:getTime())", "0.5" },
	-- an optional number told apart as Lua would tell it
	{ "tm:setSpan(0, '4') tm:setTime(3) print(tm:getTime())", "3" },
	{ "KIVOMath.seedSFMT(1) print(KIVOMath.randSFMT('100') > 1, KIVOMath.randSFMT('100', '100'))", "true\t100" },
	{ "p:setBounds('1', '2', '3', '4', '5', '6') print(p:getBounds())", "1\t2\t3\t4\t5\t6" },
	{ "p:setFrame('1', '2', '4', '5') print(p:getRect())", "1\t2\t4\t5" },
	-- a method whose signature check declares a number takes the string too
	{ "tm:setSpeed('2') print(tm:getSpeed())", "2" },
	{ "print(KIVOSim.framesToTime('60') == KIVOSim.framesToTime(60))", "true" },
}
for _, case in ipairs(read) do
	local code, out = T.run("%s", setup .. case[1])
	T.expectEqual(code, 0, case[1] .. ": exit status")
	T.expectEqual(out, case[2] .. "\n", case[1])
end

local logged = {
	{ "print(t:modelToWorld('x', 4, 0))", "position 1: expected a 'number' but got a 'string'", "0\t4\t0" },
	{ "print(t:modelToWorld(1, {}, 0))", "position 2: expected a 'number' but got a 'table'", "1\t0\t0" },
	{ "print(t.modelToWorld(t, 1, 2, true))", "position 4: expected a 'number' but got a 'boolean'", "1\t2\t0" },
	{ "tm:setTime('soon') print(tm:getTime())", "position 1: expected a 'number' but got a 'string'", "0" },
	{ "print(p:modelToWorld(1, 'y'))", "position 2: expected a 'number' but got a 'string'", "1\t0" },
	-- an optional number that is no number is told, and taken as absent
	{ "tm:setSpan(2, '3abc') tm:setTime(5) print(tm:getTime())", "position 2: expected a 'number' but got a 'string'", "2" },
	{ "p:setBlendMode(1, '3abc') print('set')", "position 2: expected a 'number' but got a 'string'", "set" },
	{ "print(KIVOMath.randSFMT(5, 'x') <= 5)", "position 2: expected a 'number' but got a 'string'", "true" },
	-- bounds that are not numbers are told and leave the bounds as they were
	{ "p:setBounds(1, 2, 3, 4, 5, 6) p:setBounds(1, 2, 3, 'x', 5, 6) print(p:getBounds())",
	  "position 4: expected a 'number' but got a 'string'", "1\t2\t3\t4\t5\t6" },
	{ "p:setFrame(1, 2, 4, 5) p:setFrame('wide', 2, 4, 5) print(p:getRect())",
	  "position 1: expected a 'number' but got a 'string'", "1\t2\t4\t5" },
}
for _, case in ipairs(logged) do
	local code, out = T.run("%s", setup .. case[1])
	T.expectEqual(code, 0, case[1] .. ": exit status")
	local line = out:match("%-%-%-%-\n([^\n]*)\n")
	T.expectEqual(line and line:gsub("^[^:]*:", ""), "2: Param type mismatch at " .. case[2], case[1] .. ": the report")
	T.expectMatch(out, "\n" .. case[3] .. "\n$", case[1] .. ": the default taken")
end
