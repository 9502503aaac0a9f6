-- A game's window destroyed by another X client, on a virtual X display, is
-- closed as a window manager's close closes it: the session ends, onFinish
-- runs and the run exits 0, whether the game played or was paused. A
-- connection to the display that another client killed ends the run the
-- same way, without the display, and the run fails.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
-- "running" once the first frame is on the window
local game = T.makeGame(scratch .. "/destroyed-game", { ["main.lua"] = [[
KIVOApp.setListener(KIVOApp.SESSION_END, function()
	print("session end")
	io.stdout:flush()
	local save = io.open("]] .. scratch .. [[/save", "w")
	save:write("saved")
	save:close()
end)
function onFinish() print("finish") end
KIVOCoroutine.new():run(function()
	coroutine.yield()
	print("running")
	io.stdout:flush()
end)
]] })

local x11 = "python3 " .. here .. "/x11-client.py"
local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")

-- Shell: waits until the game's standard output has a line matching $1, at
-- most $2 (else 1200) turns of 50 ms.
local waitFor = [[
waitfor() { i=0; while ! grep -qs "$1" ]] .. scratch .. [[/out && kill -0 $pid 2>/dev/null && [ $i -lt ${2:-1200} ]; do sleep 0.05; i=$((i+1)); done; }
]]

-- Runs the game until it runs, then `before` (a shell command), then the
-- x11-client's `action` on its window; the exit status and both outputs.
local function act(before, action)
	os.remove(scratch .. "/save")
	T.writeFile(scratch .. "/run.sh", string.format([[
%s
%s
waitfor '^running$'
window=$(xwininfo -root -tree | grep '"destroyed-game"' | awk '{print $1}' | head -n 1)
%s
%s %s $window
%s
]], T.startShell("--size 320x240 " .. game, scratch), waitFor, before, x11, action, T.endShell(scratch)))
	os.execute(string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
		.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 sh %s/run.sh", runtime, here, scratch))
	return tonumber(T.readFile(scratch .. "/status")), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err")
end

-- Focus lost ends a session already (its save is put aside), and no frame
-- draws in the window. Without a window manager the window has the focus
-- only once given it, and SDL takes a change as made when it lasted a
-- moment: given and taken again until the game says its session ended.
local paused = "n=0; while ! grep -qs '^session end$' " .. scratch .. "/out && [ $n -lt 20 ]; do "
	.. x11 .. " focus $window; sleep 0.5; " .. x11 .. " unfocus; waitfor '^session end$' 20; n=$((n+1)); done; rm -f "
	.. scratch .. "/save"
local lost = "^kivo: the connection to the display was lost\n$"
for _, case in ipairs {
	{ name = "destroyed while playing", before = "", action = "destroy", code = 0, err = "^$" },
	{ name = "destroyed while paused", before = paused, action = "destroy", code = 0, err = "^$" },
	-- what `xdotool windowkill` does, and what a server gone at logout looks like
	{ name = "its connection killed while playing", before = "", action = "kill", code = 1, err = lost },
	{ name = "its connection killed while paused", before = paused, action = "kill", code = 1, err = lost },
} do
	local code, out, err = act(case.before, case.action)
	eq(code, case.code, case.name .. ": exit status; standard error:\n" .. err)
	match(out, "^running\nsession end\n.*finish\n$", case.name .. ": output")
	match(err, case.err, case.name .. ": standard error")
	eq(T.readFile(scratch .. "/save"), "saved", case.name .. ": the session end's save")
end
