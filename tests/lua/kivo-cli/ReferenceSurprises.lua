-- Behaviours that surprise a script author, each run in the engine and held
-- against what docs/reference.md says of it: the reference must say what the
-- engine does.
local T = require "KivoScriptTest"

local root = arg[0]:match("^(.*)/tests/lua/kivo%-cli/[^/]*$")
local reference = T.readFile(root .. "/docs/reference.md")

-- the text of a class's section
local function section(name)
	local start = reference:find("\n## " .. name .. "\n", 1, true)
	assert(start, "no section " .. name)
	local finish = reference:find("\n## ", start + 1, true)
	return reference:sub(start, finish)
end

-- { what, options, script, a pattern of its whole output, { class, what the
-- class's section says (or "Script reference": the text above the classes) }, ... }
local cases = {
	{ "the wheel's delta is this step's", "--frames 3 --step 1 --wheel 2:1.5 --wheel 2:-0.5", [[
local wheel = KIVOInputMgr.device.wheel
KIVOCoroutine.new():run(function()
	while true do
		print(KIVOSim.getElapsedTime(), wheel:getDelta(), wheel:getValue())
		coroutine.yield()
	end
end)
]],
		-- (the first update runs two steps)
		"0\t0\t0\n0\t0\t0\n1\t%-0%.5\t1\n2\t0\t1\n",
		{ "KIVOWheelSensor", "getDelta() -> delta: number`: how far the wheel turned at its last event in this step; 0 in a step without a turn" },
		{ "KIVOSim", "Note: the first update runs two steps" } },

	{ "a 2D class's getRot is the 3D one", "", [[
local prop = KIVOProp2D.new()
prop:setRot(30)
prop:setRot(prop:getRot() + 30)
print(select("#", prop:getRot()), prop:getRot())
prop:setRot(select(3, prop:getRot()) + 30)
print(select(3, prop:getRot()))
]],
		"3\t0\t0\t30\n60\n",
		{ "KIVOProp2D", "`getRot` stays the 3D one, so the angle is its third value (`select(3, p:getRot())`)" } },

	{ "a finalizer gets no arguments", "", [[
local prop = KIVOProp.new()
prop:setFinalizer(function(...) print("finalized", select("#", ...)) end)
prop = nil
collectgarbage()
]],
		"finalized\t0\n",
		{ "Script reference", "a function called with no arguments when the object is collected (the object is not passed)" } },

	{ "collectgarbage is replaced by the first update", "--frames 1", [[
print(type(collectgarbage("count")))
function onFinish() print(select("#", collectgarbage("count"))) end
]],
		"number\nWARNING: 'collectgarbage' replaced by KIVOSim. Use KIVOSim's 'forceGC', 'setGCStep' and 'setGCActive' instead.\n0\n",
		{ "KIVOSim", "it prints a warning, collects nothing and returns nothing (`collectgarbage(\"count\")` included)" } },

	{ "the movie player's init needs no address", "", [[
print(pcall(KIVOMoviePlayerIOS.init))
]],
		"KIVOMoviePlayerIOS:  is not played: the movie file does not open\ntrue\n",
		{ "KIVOMoviePlayerIOS", "`init(url: string = \"\") -> nothing`" } },

	{ "create and resume are called on an object with a dot", "", [[
local co = KIVOCoroutine.new()
print(co.resume(co.create(function(a) return a * 2 end), 21))
print(pcall(function() return co:create(print) end))
print(KIVOCoroutine.create, KIVOCoroutine.resume)
]],
		"true\t42\nfalse\t[^\n]*Lua function expected[^\n]*\nnil\tnil\n",
		{ "KIVOCoroutine", "call it on an object with a dot, `co.create(body)`, not with a colon" },
		{ "KIVOCoroutine", "call it on an object with a dot, `co.resume(thread)`, not with a colon" } },

	{ "sensors come from their device only", "", [[
print(select("#", KIVOWheelSensor.new()), select("#", KIVOTouchSensor.new()), KIVOProp.new() ~= nil)
]],
		".*Method 'new' is unsupported.*Method 'new' is unsupported.*\n0\t0\ttrue\n",
		{ "KIVOWheelSensor", "\n\nMade by the engine (its objects come from the engine; `new` logs an error and returns nothing).\n" },
		{ "KIVOTouchSensor", "\n\nMade by the engine" },
		{ "KIVODataIOTask", "\n\nMade by the engine" },
		{ "KIVOProp", "\n\nFactory class; " } },

	{ "a touch sensor without touches answers nothing", "--frames 1", [[
local touch = KIVOInputMgr.device.touch
print(select("#", touch:down()), select("#", touch:isDown()), select("#", touch:up()), select("#", touch:isDown(16)))
]],
		"0\t0\t0\t0\n",
		{ "KIVOTouchSensor", "`down`, `isDown` and `up` answer nothing (nil, not false) for a slot of 16 or more and, without a slot, once no touch is left" } },

	-- (the key's code comes from the window system's unshifted key: KivoView's test)
	{ "a symbol key is its unshifted character", "", "", "",
		{ "KIVOKeyboardSensor", "a key that types a character has the code of the character it types without shift" } },

	-- (props are filed by the update: the queries run after it)
	{ "a list query past the Lua stack raises", "--frames 1", [[
-- (a prop sits in one partition at a time)
local function filled(count)
	local partition = KIVOPartition.new()
	for _ = 1, count do
		local prop = KIVOProp.new()
		prop:setBounds(-1, -1, 0, 1, 1, 0)
		partition:insertProp(prop)
	end
	return partition
end
local small, large = filled(100), filled(8100)
function onFinish()
	print(select("#", small:propListForRect(-1, -1, 1, 1)))
	print(pcall(large.propListForRect, large, -1, -1, 1, 1))
end
]],
		"100\nfalse\t[^\n]*too many results to push %(8100%)\n",
		{ "KIVOPartition", "A list query raises an error past about 8,000 props" } },

	{ "an unknown memory unit gives bytes", "", [[
local bytes, gigabytes = KIVOSim.getMemoryUsage().lua, KIVOSim.getMemoryUsage("GB").lua
print(gigabytes > 100000, math.abs(gigabytes - bytes) < bytes / 2, KIVOSim.getMemoryUsage("MB").lua < 1000)
]],
		"true\ttrue\ttrue\n",
		{ "KIVOSim", "in the unit its first letter names (\"KB\" or \"MB\"; any other, \"GB\" too, gives bytes)" } },
}

for _, case in ipairs(cases) do
	local what = case[1]
	if case[3] ~= "" then
		local code, out, err = T.run(case[2] .. " %s", case[3])
		T.expectEqual(code, 0, what .. ": exit status (" .. err .. ")")
		T.expectMatch(out, "^" .. case[4] .. "$", what)
	end
	for i = 5, #case do
		local class, says = case[i][1], case[i][2]
		local text = class == "Script reference" and reference:match("^(.-)\n## ") or section(class)
		T.expectEqual(text:find(says, 1, true) ~= nil, true, what .. ": the reference's " .. class .. " says `" .. says .. "`")
	end
end
