-- A game in a window, on a virtual X display: its screenshot has the
-- colours of the same frames run headless.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
local game = T.makeGame(scratch .. "/windowed", { ["main.lua"] = [[
KIVOGfxDevice.setClearColor(0.2, 0.4, 0.6, 1)
local flush = KIVOImageTexture.new()
flush:init(1, 1)
KIVOGfxDevice.getFrameBuffer():onRender(function()
	KIVODraw.drawTexture(0, 0, 0, 0, flush)
	KIVOGfxDevice.setPenColor(1, 0.5, 0, 1)
	KIVODraw.fillRect(-0.5, -0.5, 0, 0)
	KIVODraw.drawTexture(0, 0, 0, 0, flush)
end)
function onFinish()
	local shot = KIVOImage.new()
	shot:load(arg[1])
	print("size", shot:getSize())
	for _, point in ipairs { { 10, 10 }, { 120, 150 }, { 300, 20 } } do
		print(string.format("%08x", shot:getColor32(point[1], point[2])))
	end
end
]] })

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")
local window = string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
	.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 %s --size 320x240 --frames 3 --screenshot %s/window.png %s %s/window.png "
	.. ">%s/window.out 2>%s/window.err", runtime, here, T.kivo, scratch, game, scratch, scratch, scratch)
local status = os.execute(window)
local windowOut, windowErr = T.readFile(scratch .. "/window.out"), T.readFile(scratch .. "/window.err")
T.expectEqual(windowErr, "", "in a window: standard error")
T.expectEqual(status, 0, "in a window: exit status")

local code, headlessOut, err = T.run(string.format("--headless --size 320x240 --frames 3 --screenshot %s/headless.png %s %s/headless.png",
	scratch, game, scratch))
T.expectEqual(code, 0, "headless: exit status")
T.expectEqual(err, "", "headless: standard error")
-- the clear colour at the corners, the orange square down left of the centre
T.expectEqual(headlessOut, "size\t320\t240\nff996633\nff007fff\nff996633\n", "headless: the picture")
T.expectEqual(windowOut, headlessOut, "in a window: the same picture")
