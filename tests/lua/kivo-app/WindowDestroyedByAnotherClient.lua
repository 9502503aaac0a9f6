-- A game's window destroyed by another X client, on a virtual X display, is
-- closed as a window manager's close closes it: the session ends, onFinish
-- runs and the run exits 0, whether the game played or was paused.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
local game = T.makeGame(scratch .. "/destroyed-game", { ["main.lua"] = [[
KIVOApp.setListener(KIVOApp.SESSION_END, function()
	print("session end")
	io.stdout:flush()
	local save = io.open("]] .. scratch .. [[/save", "w")
	save:write("saved")
	save:close()
end)
function onFinish() print("finish") end
]] })

-- Another client's doing, through Xlib: with "destroy", XDestroyWindow on
-- the window named (hexadecimal); with "unfocus", the focus taken away.
local x11 = scratch .. "/x11.py"
T.writeFile(x11, [[
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if sys.argv[1] == "destroy":
    x.XDestroyWindow(display, int(sys.argv[2], 16))
else:
    x.XSetInputFocus(display, 0, 0, 0)
x.XSync(display, 0)
x.XCloseDisplay(display)
]])

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")

-- Runs the game until its window is there, then `before` (a shell command),
-- then destroys the window; the exit status and both outputs.
local function destroyed(before)
	os.remove(scratch .. "/save")
	T.writeFile(scratch .. "/run.sh", string.format([[
%s --size 320x240 %s >%s/out 2>%s/err & pid=$!
window() { xwininfo -root -tree | grep '"destroyed-game"' | awk '{print $1}' | head -n 1; }
n=0; while [ -z "$(window)" ] && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done
%s
python3 %s destroy $(window)
n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done
kill -KILL $pid 2>/dev/null; wait $pid; echo $? >%s/status
]], T.kivo, game, scratch, scratch, before, x11, scratch))
	os.execute(string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
		.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 sh %s/run.sh", runtime, here, scratch))
	return tonumber(T.readFile(scratch .. "/status")), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err")
end

local paused = "python3 " .. x11 .. " unfocus; n=0; while ! grep -qs 'session end' " .. scratch
	.. "/out && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; rm -f " .. scratch .. "/save"
for _, case in ipairs {
	{ name = "playing", before = "" },
	-- focus lost ended a session already (its save is put aside), and no
	-- frame draws in the window
	{ name = "paused", before = paused },
} do
	local code, out, err = destroyed(case.before)
	eq(code, 0, case.name .. ": exit status; standard error:\n" .. err)
	match(out, "^session end\n.*finish\n$", case.name .. ": output")
	eq(err, "", case.name .. ": standard error")
	eq(T.readFile(scratch .. "/save"), "saved", case.name .. ": the session end's save")
end
