-- A script's frame buffers render before the screen, grabs take the next
-- frame into an image with one callback, and the screenshot of the runner
-- reads the same picture the script's grab does.
local T = require "KivoScriptTest"

local script = [[
local screen = KIVOGfxDevice.getFrameBuffer()
local offscreen = KIVOFrameBuffer.new()
local log = ''
offscreen:onRender(function() log = log .. 'o' end)
screen:onRender(function() log = log .. 's' end)
KIVORenderMgr.setBufferTable({ offscreen, { offscreen }, 5, offscreen })
screen:setClearColor(2, 0, 0, 1)
local image = KIVOImage.new()
local grabs = 0
screen:grabNextFrame(image, function() grabs = grabs + 1 end)
function onFinish()
	print(log, grabs, image:getSize())
	print(string.format('%08x', image:getColor32(0, 0)))
end
]]

local code, out, err = T.run("--frames 2 --screenshot shot.png %s", script)
T.expectEqual(code, 0, "exit status")
T.expectEqual(err, "", "standard error")
T.expectEqual(out, "oosoos\t1\t320\t480\nff0000ff\n", "output")

local check = [[
local image = KIVOImage.new()
image:load('shot.png')
print(image:getSize())
print(string.format('%08x', image:getColor32(319, 479)))
]]
code, out = T.run("%s", check)
T.expectEqual(code, 0, "reading the screenshot")
T.expectEqual(out, "320\t480\nff0000ff\n", "the screenshot is the screen's picture")
