-- Stepping frames gives the script a headless GL context: the graphics
-- device is set up for it before the script runs and every frame is
-- rendered after its update. --no-gl runs the same frames without one.
local T = require "KivoScriptTest"

local script = [[
print('device', KIVOGfxDevice.isProgrammable(), KIVOGfxDevice.getMaxTextureUnits() > 0, KIVOGfxDevice.getViewSize())
function onFinish() print('frames', KIVOSim.getElapsedFrames()) end
]]

local cases = {
	{ args = "--frames 2 %s", out = "^device\ttrue\ttrue\t320\t480\nframes\t2\n$" },
	{ args = "--no-gl --frames 2 %s", out = "^device\tfalse\tfalse\t320\t480\nframes\t0\n$" },
	-- no frames to step: no context is made
	{ args = "%s", out = "^device\tfalse\tfalse\t320\t480\nframes\t0\n$" },
}
for _, case in ipairs(cases) do
	local code, out, err = T.run(case.args, script)
	T.expectEqual(code, 0, "kivo " .. case.args .. ": exit status")
	T.expectMatch(out, case.out, "kivo " .. case.args .. ": output")
	T.expectEqual(err, "", "kivo " .. case.args .. ": standard error")
end

local _, help = T.run("--help")
T.expectMatch(help, "%-%-no%-gl", "--help names --no-gl")
