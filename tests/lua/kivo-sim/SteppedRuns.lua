-- The runner updates the simulation for --frames after the script, on a
-- clock that --step freezes and moves exactly, then calls onFinish.
local T = require "KivoScriptTest"

local elapsedScript = [[
print('main', KIVOSim.getElapsedTime())
function onFinish() print('finish', KIVOSim.getElapsedTime()) end
]]

local cases = {
	{ args = "--frames 3 --step 0.25 %s", code = 0, out = "^main\t0\nfinish\t0.75\n$" },
	{ args = "--step 0.25 %s", code = 0, out = "^main\t0\nfinish\t0\n$" },
	{ args = "--frames 0 %s", code = 0, out = "^main\t0\nfinish\t0\n$" },
	-- the real clock runs: some time passes, none is made up
	{ args = "--frames 2 %s", code = 0, out = "^main\t0\nfinish\t[%d.e-]+\n$" },
}
for _, case in ipairs(cases) do
	local code, out, err = T.run(case.args, elapsedScript)
	T.expectEqual(code, case.code, "kivo " .. case.args .. ": exit status")
	T.expectMatch(out, case.out, "kivo " .. case.args .. ": output")
	T.expectMatch(err, "^$", "kivo " .. case.args .. ": error output")
end

-- each update sees the step it was given; the first is a start update too
local code, out = T.run("--frames 3 --step 0.5 %s", [[
KIVOSim.setListener(KIVOSim.EVENT_FINALIZE, function() print('finalize') end)
function onFinish() print(KIVOSim.getElapsedTime(), string.format('%.3f', KIVOSim.getPerformance() * 30)) end
]])
T.expectEqual(code, 0, "three half-second frames: exit status")
T.expectMatch(out, "^1.5\t6.000\nfinalize\n$", "three half-second frames: output")

-- an error in onFinish fails the run; a script that failed gets no frames
code, out = T.run("--frames 1 %s", "function onFinish() error('finish failed') end")
T.expectEqual(code, 1, "onFinish error: exit status")
T.expectMatch(out, "finish failed", "onFinish error: output")
code, out = T.run("--frames 1 %s", "function onFinish() print('finished') end error('main failed')")
T.expectEqual(code, 1, "main chunk error: exit status")
T.expectEqual(out:find("finished"), nil, "main chunk error: onFinish")

-- a global onFinish that is no function is left alone
code = T.run("--frames 1 %s", "onFinish = 5")
T.expectEqual(code, 0, "onFinish not a function: exit status")

-- the host tells the scripts about its screen
code, out = T.run("%s", "print(KIVOEnvironment.horizontalResolution, KIVOEnvironment.verticalResolution)")
T.expectMatch(out, "^320\t480\n$", "screen size")
