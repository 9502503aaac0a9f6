-- --touch queues a touch on the touch sensor of the runner's one device,
-- right before the update of the frame it names; touches of one frame
-- arrive in command-line order.
local T = require "KivoScriptTest"

local script = [[
local names = { [0] = 'down', 'move', 'up', 'cancel' }
local touch = KIVOInputMgr.device.touch
touch:setCallback(function(eventType, index, x, y)
  -- each update steps one second, so the elapsed time names the frame before
  print(KIVOSim.getElapsedTime() + 1, names[eventType], x, y)
end)
print(KIVOInputMgr.configuration, KIVOInputMgr.device.compass ~= nil, KIVOInputMgr.device.level ~= nil,
  KIVOInputMgr.device.location ~= nil)
]]

local code, out, err = T.run("--frames 3 --step 1 --touch 2:7:10:20:1 --touch 2:7:11.5:21:1 --touch 3:7:11.5:21:0 %s", script)
T.expectEqual(code, 0, "touches: exit status")
T.expectEqual(err, "", "touches: error output")
T.expectEqual(out, "iPhone\ttrue\ttrue\ttrue\n2\tdown\t10\t20\n2\tmove\t11.5\t21\n3\tup\t11.5\t21\n", "touches: output")

-- a touch for a frame after the last is never queued, and the run says so
code, out, err = T.run("--frames 1 --step 1 --touch 2:1:0:0:1 %s", script)
T.expectEqual(code, 0, "late touch: exit status")
T.expectEqual(out, "iPhone\ttrue\ttrue\ttrue\n", "late touch: output")
T.expectEqual(err, "kivo: --touch for frame 2 is dropped: the run ends after frame 1\n", "late touch: the warning")

local bad = { "0:1:2:3:1", "1:1:2:3:2", "1:1:2:3", "1:-1:2:3:1", "1:1:x:3:1", "1:1:2:nan:1", "", "1:1:2:3:1:0",
	-- past a float's range, as the sensor holds them
	"1:0:1e300:-1e300:1", "1:0:1:-3.5e38:1" }
for _, value in ipairs(bad) do
	local code, out, err = T.run("--touch '" .. value .. "' %s", "print('ran')")
	T.expectEqual(code, 2, "--touch " .. value .. ": exit status")
	T.expectMatch(err, "^kivo: option '%-%-touch' needs FRAME:ID:X:Y:DOWN", "--touch " .. value .. ": message")
end
