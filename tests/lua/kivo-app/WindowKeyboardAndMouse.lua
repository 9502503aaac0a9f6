-- A game in a window, on a virtual X display, given keys, mouse moves,
-- clicks and wheel turns through XTest (xdotool): its keyboard, pointer,
-- mouse button and wheel sensors see them, and the left button touches.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
local game = T.makeGame(scratch .. "/input", {
	["info.json"] = [[{"CFBundleDisplayName": "Input Test"}]],
	["main.lua"] = [[
local d = KIVOInputMgr.device
local seen = {}
local function note(text) seen[#seen + 1] = text end
d.keyboard:setCallback(function(key, down) note("key " .. key .. " " .. tostring(down)) end)
for _, name in ipairs { "mouseLeft", "mouseMiddle", "mouseRight" } do
	d[name]:setCallback(function(down) note(name .. " " .. tostring(down)) end)
end
d.wheel:setCallback(function(delta) note("wheel " .. delta) end)
-- only moves call it: a click where the pointer stands does not (where the
-- pointer stood when the window came is the display's business)
local given = false
d.pointer:setCallback(function(x, y) if given then note("pointer " .. x .. " " .. y) end end)
d.touch:setCallback(function(kind) note("touch " .. kind) end)
-- once the window stands, the display is given the input as a user would give it
KIVOThread.new():run(function()
	for _ = 1, 5 do coroutine.yield() end
	given = true
	local status = os.execute("xdotool search --sync --name '^Input Test$' windowfocus --sync %1 "
		.. "mousemove --window %1 40 30 keydown Left keyup Left key a click 1 click 3 click 2 click 4 click 5 "
		.. "mousemove --window %1 70 50")
	note("xdotool " .. status)
end)
function onFinish()
	for _, line in ipairs(seen) do print(line) end
	print("pointer", d.pointer:getLoc())
end
]],
})

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")
local command = string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
	.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 %s --size 160x120 --frames 60 %s "
	.. ">%s/input.out 2>%s/input.err", runtime, here, T.kivo, game, scratch, scratch)
local status = os.execute(command)
T.expectEqual(T.readFile(scratch .. "/input.err"), "", "standard error")
T.expectEqual(status, 0, "exit status")
T.expectEqual(T.readFile(scratch .. "/input.out"), "xdotool 0\n"
	.. "pointer 40 30\n"
	.. "key 336 true\nkey 336 false\nkey 97 true\nkey 97 false\n"
	.. "mouseLeft true\ntouch 0\nmouseLeft false\ntouch 2\n"
	.. "mouseRight true\nmouseRight false\nmouseMiddle true\nmouseMiddle false\n"
	-- a turn away from the user, then one towards
	.. "wheel 1\nwheel -1\n"
	.. "pointer 70 50\n"
	.. "pointer\t70\t50\n", "what the game saw")
