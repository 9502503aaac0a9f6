-- Focus between the game's window, its web view's and other applications',
-- on a virtual X display: moving between the game's own windows changes
-- nothing; moving from either to another application ends the session, and
-- moving back to either resumes the game.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")

-- Each step waits for the page, then half a second of frames (focus news
-- comes a moment late), then moves the X focus: to the game's window
-- (320x240), the web view's (222x111) or none (another application's). The first session end moves it back to the web view's.
local game = T.makeGame(scratch .. "/focus", { ["main.lua"] = [==[
local targets = { "320x240", "222x111", "320x240", "222x111", "none", "320x240", "none" }
local step, wait, loaded, ends = 0, 0, false, {}
local focus
KIVOApp.setListener(KIVOApp.SESSION_END, function()
	ends[#ends + 1] = step
	if #ends == 1 then return focus("222x111") end
	print("session ends after focus steps", table.concat(ends, " "))
	io.stdout:flush()
	os.exit(0)
end)
view = KIVOWebViewIOS.new()
view:setListener(KIVOWebViewIOS.WEB_VIEW_DID_FINISH_LOAD, function() loaded = true end)
view:initWebView(10, 20, 222, 111, false)
view:loadHTML("<p>beside the game</p>")

local function windowId(target)
	-- no window at all: the root would pass keys to the window under the pointer
	if target == "none" then return "0" end
	-- closed: the run ends by os.exit, and AddressSanitizer's own copy of a
	-- pipe's stream state hides what the stream still holds from its leak check
	local windows = io.popen("xwininfo -root -children")
	local list = windows:read("*a")
	windows:close()
	return list:match("\n%s*(0x%x+) [^\n]* " .. target .. "%+")
end
function focus(target)
	local id = windowId(target)
	local setFocus = "import ctypes, sys; x = ctypes.CDLL('libX11.so.6'); x.XOpenDisplay.restype = ctypes.c_void_p; "
		.. "d = ctypes.c_void_p(x.XOpenDisplay(None)); x.XSetInputFocus(d, ctypes.c_ulong(int(sys.argv[1], 0)), 2, 0); x.XSync(d, 0)"
	assert(os.execute(string.format('python3 -c "%s" %s', setFocus, assert(id))) == 0)
end

KIVOGfxDevice.getFrameBuffer():onRender(function()
	if not loaded then return end
	wait = wait + 1
	if wait < 30 then return end
	wait, step = 0, step + 1
	if not targets[step] then
		print("session ends after focus steps", table.concat(ends, " "), "and no more")
		os.exit(1)
	end
	focus(targets[step])
end)
]==] })

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")
-- a game paused by mistake never moves on: the time-out ends it
local command = string.format("timeout 120 xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
	.. "LANG=C.UTF-8 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=%s/webkit-ubsan.supp "
	.. "%s --size 320x240 %s >%s/out.txt 2>%s/err.txt", runtime, here, T.kivo, game, scratch, scratch)
local status = os.execute(command)
local out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
T.expectEqual(status, 0, "exit status; standard output:\n" .. out .. "\nstandard error:\n" .. err)
T.expectMatch(out, "\nsession ends after focus steps\t5 7\n$", "only leaving both windows ends the session")
