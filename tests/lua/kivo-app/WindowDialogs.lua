-- A dialog over a game's window, on a virtual X display: a signal or the
-- window's close while it is up takes it down as cancelled, the callback
-- hears so and the session ends in order; a game killed under it takes the
-- dialog's process with it.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
-- no "Cancel" button: a dismissed dialog is cancelled all the same
local game = T.makeGame(scratch .. "/dialog-game", { ["main.lua"] = [[
KIVOApp.setListener(KIVOApp.SESSION_END, function() print("session end") end)
function onFinish() print("finish") end
KIVODialogIOS.showDialog("Keep?", "Keep the level?", "Yes", nil, "No", false, function(result) print("answer", result) end)
]] })

-- A close request, as a window manager sends it: WM_DELETE_WINDOW to the
-- window named on the command line (hexadecimal).
local close = scratch .. "/close.py"
T.writeFile(close, [[
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
event = Event()
event.xclient.type = 33
event.xclient.window = int(sys.argv[1], 16)
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
]])

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")

-- Runs the game until its dialog's process is there, acts on it, and gives
-- the exit status, both outputs and whether the dialog's process is gone.
local function underDialog(action)
	T.writeFile(scratch .. "/run.sh", string.format([[
%s --size 320x240 %s >%s/out 2>%s/err & pid=$!
n=0; while [ -z "$(pgrep -P $pid)" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done
box=$(pgrep -P $pid)
%s
n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done
kill -KILL $pid 2>/dev/null; wait $pid; echo $? >%s/status
# gone, or a zombie nobody reaps
n=0; while [ -n "$box" ] && ps -o stat= -p $box | grep -qv Z && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done
if [ -n "$box" ] && ps -o stat= -p $box | grep -qv Z; then echo left; else echo gone; fi >%s/box
]], T.kivo, game, scratch, scratch, action, scratch, scratch))
	os.execute(string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
		.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 sh %s/run.sh", runtime, here, scratch))
	return tonumber(T.readFile(scratch .. "/status")), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err"),
		T.readFile(scratch .. "/box")
end

local window = "$(xwininfo -root -tree | grep '\"dialog-game\"' | awk '{print $1}' | head -n 1)"
for _, case in ipairs {
	{ name = "SIGTERM", action = "kill -TERM $pid", code = 0, out = "^answer\t3\nsession end\nfinish\n$" },
	{ name = "SIGINT", action = "kill -INT $pid", code = 0, out = "^answer\t3\nsession end\nfinish\n$" },
	{ name = "the window's close", action = "python3 " .. close .. " " .. window, code = 0, out = "^answer\t3\nsession end\nfinish\n$" },
	{ name = "SIGKILL", action = "kill -KILL $pid", code = 137, out = "^$" },
} do
	local code, out, err, box = underDialog(case.action)
	eq(code, case.code, case.name .. ": exit status; standard error:\n" .. err)
	match(out, case.out, case.name .. ": output")
	eq(err, "", case.name .. ": standard error")
	eq(box, "gone\n", case.name .. ": the dialog's process")
end
