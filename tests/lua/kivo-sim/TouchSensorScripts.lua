-- The touch sensor as a script sees it through the runner: tap counts on a
-- clock that --step moves exactly, and methods that refuse what they cannot
-- use without changing anything.
local T = require "KivoScriptTest"

-- a quick second tap 0.25 s after the first counts 2; a touch a second later
-- starts again at 1 in a table that was reset
local code, out, err = T.run("--frames 6 --step 0.25 --touch 1:5:10:20:1 --touch 1:5:10:20:0 "
	.. "--touch 2:6:30:40:1 --touch 2:6:30:40:0 --touch 6:7:10:20:1 %s", [[
KIVOInputMgr.device.touch:setCallback(function(kind, slot, x, y, taps) print(kind, slot, taps) end)
]])
T.expectEqual(code, 0, "taps: exit status")
T.expectEqual(err, "", "taps: error output")
T.expectEqual(out, "0\t0\t1\n2\t0\t1\n0\t0\t2\n2\t0\t2\n0\t0\t1\n", "taps: output")

-- misuse: nothing comes back, the log says why, and the sensor is unchanged
code, out = T.run("--frames 2 --step 0.25 --touch 2:1:100:0:1 %s", [[
local touch = KIVOInputMgr.device.touch
print(select('#', KIVOTouchSensor.new()), select('#', KIVOInputDevice.new()))
print(select('#', touch.getTouch(KIVOInputMgr.device)), select('#', touch:getTouch(16)))
touch:setTapMargin('wide')
touch:setCallback(function(kind, slot, x, y, taps)
	print('callback', kind, slot, x, y, taps)
	error('raised in the callback')
end)
print(KIVOInputDevice.getExtendedName(KIVOInputMgr.device) == '', KIVOTouchSensor.TOUCH_CANCEL)
function onFinish() print('finish', touch:isDown(0), touch:getTouch(0)) end
]])
-- the callback's error is reported and fails the run; the frames go on
T.expectEqual(code, 1, "misuse: exit status")
T.expectMatch(out, "Method 'new' is unsupported", "misuse: new")
T.expectMatch(out, "Bad cast at position 1: unexpected 'KIVOInputDevice'", "misuse: bad self")
T.expectMatch(out, "\n[^\n]*:4: Param type mismatch at position 1: expected a .number. but got a .string.\n", "misuse: bad argument")
T.expectMatch(out, "\n0\t0\n.*\n0\t0\n.*\ntrue\t3\n", "misuse: nothing returned")
T.expectMatch(out, "callback\t0\t0\t100\t0\t1\n.*raised in the callback.*finish\ttrue\t100\t0\t1\n$", "misuse: callback")
