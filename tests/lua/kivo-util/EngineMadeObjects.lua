-- Objects only the engine makes: their classes refuse `new` with message 6
-- and give nothing, and the objects the engine hands out answer the methods
-- every script object has.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local refusing = {
	"KIVODataIOTask",
	"KIVOInputDevice",
	"KIVOButtonSensor",
	"KIVOCompassSensor",
	"KIVOJoystickSensor",
	"KIVOKeyboardSensor",
	"KIVOLocationSensor",
	"KIVOMotionSensor",
	"KIVOPointerSensor",
	"KIVOTouchSensor",
	"KIVOWheelSensor",
}
local script = {}
for _, name in ipairs(refusing) do
	script[#script + 1] = string.format('assert(%s, "no class %s")\nprint("%s", select("#", %s.new()))\n',
		name, name, name, name)
end
local code, out = T.run("--frames 1 %s", table.concat(script))
eq(code, 0, "refusing classes: exit status")
local _, refusals = out:gsub("Method 'new' is unsupported%. Instances of this class are created by the engine", "")
eq(refusals, #refusing, "refusing classes: message 6 each")
for _, name in ipairs(refusing) do
	T.expectMatch(out, "\n" .. name .. "\t0\n", name .. ": nothing returned")
end

-- a task returned by the asynchronous calls is a script object like any other
code, out = T.run("--frames 1 %s", [[
local worker = KIVOTaskThread.new()
local buffer = KIVODataBuffer.new()
local tasks = {
	buffer:loadAsync("missing.txt", worker, nil),
	buffer:saveAsync("saved.txt", worker, nil),
}
for _, task in ipairs(tasks) do
	print(task:getClassName(), tostring(task):match(" <KIVODataIOTask>$") ~= nil)
	task:pin(buffer)
	task:unpin(buffer)
	task:setFinalizer(function() end)
end
]])
eq(code, 0, "task objects: exit status")
eq(out, "KIVODataIOTask\ttrue\nKIVODataIOTask\ttrue\n", "task objects: no bad cast")
