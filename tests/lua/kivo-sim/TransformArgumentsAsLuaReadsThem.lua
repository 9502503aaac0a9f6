-- A transform's setters take a numeric string for its number, as Lua's own
-- functions do, and refuse what has no number form with a logged mismatch,
-- changing nothing. A mismatch line counts the arguments as the call counts
-- them (a method's self is none of them) and names the calling line.
local T = require "KivoScriptTest"

local cases = {
	-- a native transform and a 2D prop, whose interface is written in Lua
	{ "t:setLoc('120', 60) print(t:getLoc())", "120\t60\t0" },
	{ "t:setLoc(1, '0x10', ' 3 ') print(t:getLoc())", "1\t16\t3" },
	{ "p:setLoc('120', 60) print(p:getLoc())", "120\t60" },
	{ "p:setRot('45') print(p:getRot())", "0\t0\t45" },
	{ "p:setScl('2', 2) print(p:getScl())", "2\t2" },
	{ "p:setScl('3') print(p:getScl())", "3\t3" },
	{ "p:setLoc(1, 2) p:moveLoc('5', 0, 0) print(p:getLoc())", "6\t2" },
	{ "t:setShearByX('0.5', 0) p:addLoc('1', '1') print(p:getLoc())", "1\t1" },
	{ "p:seekLoc('7', '8', '0') print(p:getLoc())", "7\t8" },
}
for _, case in ipairs(cases) do
	local code, out = T.run("%s", "t = KIVOTransform.new() p = KIVOProp2D.new()\n" .. case[1])
	T.expectEqual(code, 0, case[1] .. ": exit status")
	T.expectEqual(out, case[2] .. "\n", case[1])
end

-- what has no number form: one line on the caller's line, nothing changed
local refused = {
	{ "t:setLoc('abc', 1)", "position 1: expected a 'number' but got a 'string'" },
	{ "t:setLoc(1, {})", "position 2: expected a 'number' but got a 'table'" },
	{ "t.setLoc(t, 1, 2, true)", "position 4: expected a 'number' but got a 'boolean'" },
	{ "t:setRot(nil, nil, 'x')", "position 3: expected a 'number' but got a 'string'" },
	{ "t:moveLoc(1, 1, 1, 'long')", "position 4: expected a 'number' but got a 'string'" },
	{ "KIVOInputMgr.device.keyboard:keyIsDown(nil)", "position 1: expected a 'number' but got a 'nil'" },
	{ "KIVOInputMgr.device.keyboard:keyUp({})", "position 1: expected a 'number' but got a 'table'" },
	-- the other methods' checks count the same way
	{ "KIVOInputMgr.device.touch:setTapMargin('wide')", "position 1: expected a 'number' but got a 'string'" },
	{ "KIVOInputMgr.device.touch.setTapMargin(KIVOInputMgr.device.touch, 'wide')",
	  "position 2: expected a 'number' but got a 'string'" },
	{ "KIVOLogMgr.log(5)", "position 1: expected a 'string' but got a 'number'" },
}
for _, case in ipairs(refused) do
	local code, out = T.run("%s", "t = KIVOTransform.new() t:setLoc(4, 5, 6)\n"
		.. "local results = select('#', " .. case[1] .. ")\nprint(results, t:getLoc())")
	T.expectEqual(code, 0, case[1] .. ": exit status")
	local line = out:match("%-%-%-%-\n([^\n]*)\n")
	T.expectEqual(line and line:gsub("^[^:]*:", ""), "2: Param type mismatch at " .. case[2], case[1] .. ": the report")
	T.expectMatch(out, "\n0\t4\t5\t6\n$", case[1] .. ": nothing returned or changed")
end

-- The 2D classes' methods are written in Lua over the 3D ones: a mismatch is
-- still told at the script's line, counted in the arguments the script
-- passed to the 2D method.
local refused2D = {
	{ "p:setLoc('abc', 1)", "position 1: expected a 'number' but got a 'string'" },
	{ "p:setLoc(1, {})", "position 2: expected a 'number' but got a 'table'" },
	{ "KIVOProp2D.getInterfaceTable().setLoc(p, 1, true)", "position 3: expected a 'number' but got a 'boolean'" },
	{ "p:setRot('x')", "position 1: expected a 'number' but got a 'string'" },
	{ "p:seekLoc(1, 2, 'long')", "position 3: expected a 'number' but got a 'string'" },
	{ "l:setLoc('abc', 1)", "position 1: expected a 'number' but got a 'string'" },
	{ "c:setScl(1, 'x')", "position 2: expected a 'number' but got a 'string'" },
	-- the object itself as an argument is counted where the script put it
	{ "p:setLoc(1, p)", "position 2: expected a 'number' but got a 'userdata'" },
	{ "p:setLoc(p, p)", "position 1: expected a 'number' but got a 'userdata'" },
}
for _, case in ipairs(refused2D) do
	local code, out = T.run("%s", "p = KIVOProp2D.new() l = KIVOLayer2D.new() c = KIVOCamera2D.new() p:setLoc(4, 5)\n"
		.. "local results = select('#', " .. case[1] .. ")\nprint(results, p:getLoc())")
	T.expectEqual(code, 0, case[1] .. ": exit status")
	local line = out:match("%-%-%-%-\n([^\n]*)\n")
	T.expectEqual(line and line:gsub("^[^:]*:", ""), "2: Param type mismatch at " .. case[2], case[1] .. ": the report")
	T.expectMatch(out, "\n0\t4\t5\n$", case[1] .. ": nothing returned or changed")
end
