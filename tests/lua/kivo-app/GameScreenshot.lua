-- A game's screenshot is its last frame: the last one counted, or the one
-- on screen when the run was ended, in a window and headless alike.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
local marker = scratch .. "/marker"
-- turn n of the coroutine clears in red n/10 up to turn 5, which writes the marker; later turns keep that colour
local game = T.makeGame(scratch .. "/game", { ["main.lua"] = [[
local frame = 0
KIVOCoroutine.new():run(function()
	while true do
		frame = frame + 1
		if frame <= 5 then KIVOGfxDevice.setClearColor(frame / 10, 0, 0, 1) end
		if frame == 5 then io.open("]] .. marker .. [[", "w"):close() end
		coroutine.yield()
	end
end)
function onFinish()
	local shot = KIVOImage.new()
	shot:load(arg[1])
	print(string.format("red %d", shot:getColor32(4, 4) % 256))
end
]] })

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")
local window = string.format("xvfb-run -a -s '-screen 0 640x480x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
	.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0", runtime, here)
local shot = scratch .. "/shot.png"
-- the coroutine takes its first turn as main.lua runs, so frame 3 shows red 0.4;
-- 0.4 and 0.5 of 255, as llvmpipe rounds them
local cases = {
	{ name = "headless, counted", prefix = "", options = "--headless --frames 3", red = 102 },
	{ name = "headless, ended by a signal", prefix = "", options = "--headless", signal = true, red = 127 },
	{ name = "window, counted", prefix = window, options = "--frames 3", red = 102 },
	{ name = "window, ended by a signal", prefix = window, options = "", signal = true, red = 127 },
}
for _, case in ipairs(cases) do
	os.remove(shot)
	local arguments = string.format("--size 64x48 %s --screenshot %s %s %s", case.options, shot, game, shot)
	local code, out, err
	if case.signal then
		code, out, err = T.signalWhen(marker, "TERM", arguments, scratch, case.prefix)
	else
		code = os.execute(string.format("%s %s %s >%s/out 2>%s/err", case.prefix, T.kivo, arguments, scratch, scratch))
		out, err = T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err")
	end
	eq(code, 0, case.name .. ": exit status")
	eq(err, "", case.name .. ": standard error")
	eq(out, "red " .. case.red .. "\n", case.name .. ": the screenshot's frame")
end
