-- --key, --pointer, --button and --wheel queue events on the device's
-- keyboard, pointer, mouse button and wheel sensors right before the update
-- of the frame they name, in command-line order, for a script and for a
-- game folder alike; a bad value is a bad command line.
local T = require "KivoScriptTest"

local script = [[
local d = KIVOInputMgr.device
print(d.keyboard:getClassName(), d.pointer:getClassName(), d.mouseLeft:getClassName(),
	d.mouseMiddle:getClassName(), d.mouseRight:getClassName(), d.wheel:getClassName(), d.touch ~= nil)
-- each update steps one second, so the elapsed time names the frame before
local function frame() return KIVOSim.getElapsedTime() + 1 end
d.keyboard:setCallback(function(key, down)
	print(frame(), "key", key, down, d.keyboard:keyIsDown(key), d.keyboard:keyDown("a"))
end)
d.pointer:setCallback(function(x, y) print(frame(), "pointer", x, y) end)
for _, name in ipairs { "mouseLeft", "mouseMiddle", "mouseRight" } do
	d[name]:setCallback(function(down) print(frame(), name, down, d[name]:isDown()) end)
end
d.wheel:setCallback(function(delta) print(frame(), "wheel", delta, d.wheel:getValue()) end)
d.touch:setCallback(function() print(frame(), "touch") end)
function onFinish() print("at the end", d.keyboard:keyIsDown(336), d.pointer:getLoc()) end
]]
local sensors = "KIVOKeyboardSensor\tKIVOPointerSensor\tKIVOButtonSensor\tKIVOButtonSensor\tKIVOButtonSensor\tKIVOWheelSensor\ttrue\n"
local options = "--frames 3 --step 1 --key 2:336:1 --pointer 2:-5:700 --key 2:97:1 --button 2:left:1 "
	.. "--wheel 3:-1.5 --button 3:right:1 --button 3:middle:0 --wheel 3:0.25 --key 3:97:0 --button 4:left:0 "
local seen = sensors
	.. "2\tkey\t336\ttrue\ttrue\tfalse\n"
	.. "2\tpointer\t-5\t700\n"
	.. "2\tkey\t97\ttrue\ttrue\ttrue\n"
	.. "2\tmouseLeft\ttrue\ttrue\n"
	.. "3\twheel\t-1.5\t-1.5\n"
	.. "3\tmouseRight\ttrue\ttrue\n"
	.. "3\tmouseMiddle\tfalse\tfalse\n"
	.. "3\twheel\t0.25\t-1.25\n"
	.. "3\tkey\t97\tfalse\tfalse\tfalse\n"
	-- the left button held on, frame 4 never came; the key held on
	.. "at the end\ttrue\t-5\t700\n"

local late = "kivo: --button for frame 4 is dropped: the run ends after frame 3\n"
local code, out, err = T.run(options .. "%s", script)
T.expectEqual(err, late, "a script: error output")
T.expectEqual(code, 0, "a script: exit status")
T.expectEqual(out, seen, "a script: what it saw")

-- a game folder, headless, takes them the same way
local scratch = io.popen("pwd"):read("*l")
local game = T.makeGame(scratch .. "/game", { ["main.lua"] = script })
code, out, err = T.run("--headless --no-gl " .. options .. game)
T.expectEqual(err, late, "a game: error output")
T.expectEqual(code, 0, "a game: exit status")
T.expectEqual(out, seen, "a game: what it saw")

local bad = {
	{ "--key", { "0:97:1", "1:512:1", "1:97:2", "1:97", "1:a:1:0" } },
	{ "--pointer", { "1:1.5:2", "1:2147483648:0", "1:1:2:3" } },
	{ "--button", { "1:up:1", "1:left" } },
	{ "--wheel", { "0:1", "1:nan", "1:1e39", "1" } },
}
for _, case in ipairs(bad) do
	for _, value in ipairs(case[2]) do
		local code, out, err = T.run(case[1] .. " '" .. value .. "' %s", "print('ran')")
		T.expectEqual(code, 2, case[1] .. " " .. value .. ": exit status")
		T.expectEqual(out, "", case[1] .. " " .. value .. ": output")
		T.expectMatch(err, "^kivo: option '" .. case[1]:gsub("%-", "%%-") .. "' needs FRAME:", case[1] .. " " .. value .. ": message")
	end
end
