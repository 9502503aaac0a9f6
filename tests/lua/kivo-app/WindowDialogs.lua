-- A dialog over a game's window, on a virtual X display: a signal, the
-- window's close, its end by another client or the display's while it is
-- up takes it down as cancelled, the callback hears so and the session ends
-- in order; a game killed under it takes the dialog's process with it.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
-- "running" once the first frame is on the window, right before the dialog
-- is asked for; no "Cancel" button: a dismissed dialog is cancelled all the same
local game = T.makeGame(scratch .. "/dialog-game", { ["main.lua"] = [[
KIVOApp.setListener(KIVOApp.SESSION_END, function() print("session end") end)
function onFinish() print("finish") end
KIVOCoroutine.new():run(function()
	coroutine.yield()
	print("running")
	io.stdout:flush()
	KIVODialogIOS.showDialog("Keep?", "Keep the level?", "Yes", nil, "No", false, function(result) print("answer", result) end)
end)
]] })

local x11 = "python3 " .. here .. "/x11-client.py"
local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")

-- Runs the game until it runs and its dialog's process is there (a fork
-- of the game's, not a helper the desktop's libraries start, such as a
-- session bus), acts on it, and gives the exit status, both outputs and
-- whether the dialog's process is gone.
local function underDialog(action)
	T.writeFile(scratch .. "/run.sh", string.format([[
rm -f %s/box
%s
n=0; while ! grep -qs '^running$' %s/out && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done
n=0; while [ -z "$(pgrep -x -P $pid kivo)" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done
box=$(pgrep -x -P $pid kivo)
window=$(xwininfo -root -tree | grep '"dialog-game"' | awk '{print $1}' | head -n 1)
%s
%s
# gone, or a zombie nobody reaps
n=0; while [ -n "$box" ] && ps -o stat= -p $box | grep -qv Z && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done
if [ -n "$box" ] && ps -o stat= -p $box | grep -qv Z; then echo left; else echo gone; fi >%s/box
]], scratch, T.startShell("--size 320x240 " .. game, scratch), scratch, action, T.endShell(scratch), scratch))
	os.execute(string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
		.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 sh %s/run.sh", runtime, here, scratch))
	return tonumber(T.readFile(scratch .. "/status")), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err"),
		T.readFile(scratch .. "/box")
end

local cancelled = "^running\nanswer\t3\nsession end\nfinish\n$"
for _, case in ipairs {
	{ name = "SIGTERM", action = "kill -TERM $pid", code = 0, out = cancelled },
	{ name = "SIGINT", action = "kill -INT $pid", code = 0, out = cancelled },
	{ name = "the window's close", action = x11 .. " close $window", code = 0, out = cancelled },
	{ name = "the window destroyed by another client", action = x11 .. " destroy $window", code = 0, out = cancelled },
	-- the display's connection killed: ended as by a close, but the run fails
	{ name = "the window's connection killed", action = x11 .. " kill $window", code = 1, out = cancelled,
	  err = "^kivo: the connection to the display was lost\n$" },
	-- the X server ended (its lock file holds its id): the box's process
	-- goes with it, maybe before the game sees it, and may say so as Xlib does
	{ name = "the X server ended", action = "kill $(cat /tmp/.X${DISPLAY#:}-lock)", code = 1, out = cancelled,
	  err = "^kivo: the connection to the display was lost\n$",
	  boxSays = "^X connection to [^\n]* broken %(explicit kill or server shutdown%)%.\r?\n" },
	{ name = "SIGKILL", action = "kill -KILL $pid", code = 137, out = "^running\n$" },
} do
	local code, out, err, box = underDialog(case.action)
	if case.boxSays then err = err:gsub(case.boxSays, "") end
	eq(code, case.code, case.name .. ": exit status; standard error:\n" .. err)
	match(out, case.out, case.name .. ": output")
	match(err, case.err or "^$", case.name .. ": standard error")
	eq(box, "gone\n", case.name .. ": the dialog's process")
end
