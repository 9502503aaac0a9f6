-- --screenshot writes the screen after the last frame as a PNG, through the
-- engine's own writer, before onFinish runs; without a rendered frame there
-- is nothing to write, and the run fails.
local T = require "KivoScriptTest"
local eq = T.expectEqual

-- the script checks the file itself: the runner's screen is 320 x 480 and
-- a frame with nothing in it is cleared to transparent black
local check = [[
function onFinish()
	local shot = KIVOImage.new()
	shot:load("shot.png")
	print("size", shot:getSize())
	print("format", shot:getFormat())
	local colors = {}
	for _, y in ipairs { 0, 240, 479 } do
		for _, x in ipairs { 0, 160, 319 } do
			colors[string.format("%08x", shot:getColor32(x, y))] = true
		end
	end
	for color in pairs(colors) do print("color", color) end
end
]]

os.remove("shot.png")
local code, out, err = T.run("--frames 2 --screenshot shot.png %s", check)
eq(code, 0, "exit status")
eq(err, "", "standard error")
eq(out, "size\t320\t480\nformat\t5\ncolor\t00000000\n", "the screenshot as the script read it")
eq(T.readFile("shot.png"):sub(1, 8), "\137PNG\r\n\26\n", "a PNG file")

os.remove("shot.png")
code, out, err = T.run("--no-gl --frames 1 --screenshot shot.png %s", "")
eq(code, 1, "no rendered frame: exit status")
T.expectMatch(err, "no frame was rendered", "no rendered frame: the reason")
eq(T.readFile("shot.png"), nil, "no rendered frame: no file")

code, out, err = T.run("--frames 1 --screenshot", "")
eq(code, 2, "no file name: exit status")
T.expectMatch(err, "needs a value", "no file name: the reason")

-- a signal while the main chunk runs ends the run before its first frame:
-- nothing was rendered, though the GL context was made. The main chunk
-- waits on a FIFO the shell holds open, whose read ends at the signal.
local scratch = io.popen("pwd"):read("*l")
local fifo = scratch .. "/fifo"
os.execute("rm -f '" .. fifo .. "' shot.png && mkfifo '" .. fifo .. "'")
T.writeFile(scratch .. "/waits.lua", "print('waiting'); io.stdout:flush(); "
	.. "pcall(function() return io.open('" .. fifo .. "'):read('*l') end)")
code, out, err = T.signalSteps({ { line = "waiting", signals = "INT" } },
	"--frames 5 --screenshot " .. scratch .. "/shot.png " .. scratch .. "/waits.lua", scratch,
	{ prefix = "exec 3<>'" .. fifo .. "';" })
eq(code, 1, "a signal before the first frame: exit status")
T.expectMatch(err, "^kivo: no frame was rendered", "a signal before the first frame: the reason")
eq(T.readFile("shot.png"), nil, "a signal before the first frame: no file")
os.remove(fifo)
