-- The in-app web view, in a window beside the game on a virtual X display:
-- loads and their veto, the page bridge both ways, page script, places
-- and the life of the view; headless, it is never made.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")

-- The game runs a list of steps, one after the other: each is polled once
-- a frame until it says it is done, and prints what it saw.
local game = T.makeGame(scratch .. "/webview", { ["main.lua"] = [==[
local W = KIVOWebViewIOS
local events = {}
local function record(name) return function(self, ...) events[#events + 1] = { name, ... } end end
local decide = {}

local function listen(view)
	view:setListener(W.DID_FAIL_LOAD_WITH_ERROR, record("fail"))
	view:setListener(W.WEB_VIEW_DID_START_LOAD, record("start"))
	view:setListener(W.WEB_VIEW_DID_FINISH_LOAD, record("finish"))
	view:setListener(W.MESSAGE_FROM_JS, record("message"))
	view:setListener(W.SHOULD_START_LOAD_WITH_REQUEST, function(self, url, kind)
		events[#events + 1] = { "should", url, kind }
		local answer = decide[url]
		if answer == nil then return true end
		if answer == "nothing" then return end
		return answer
	end)
end

local function find(name, value)
	for i, event in ipairs(events) do
		if event[1] == name and (value == nil or event[2] == value) then return i end
	end
end

local page = [[<html><body><script>
KivoBridge.init(function (data) {
	if (data === "empty?") { KivoBridge.send(""); return; }
	if (data === "invalid?") {
		var handOver = window.webkit.messageHandlers.kivoBridge;
		handOver.postMessage("not json");
		handOver.postMessage(JSON.stringify({ data: "an object, not an array" }));
		handOver.postMessage(42);
		handOver.postMessage(JSON.stringify([1, { data: "valid after invalid" }]));
		return;
	}
	KivoBridge.send("echo:" + data);
});
KivoBridge.send("hello from page");
</script></body></html>]]
local tricky = "q\"'\\\n\r\f\226\128\168\226\128\169end"

ticks, chattyClosed = 0, false
local view = W.new()
print("before init", view:canGoBack(), view:getCurrentRequest(), view:isLoading(), view:isHidden())
listen(view)
view:initWebView(0, 0, 320, 240, false)
-- before the page has loaded: these wait for the end of the load, in order
view:sendMessageToJs("first")
view:sendMessageToJs("second")
view:loadHTML(page)

local steps = {
	function()
		if not find("message", "echo:second") then return false end
		local finish, first, second = find("finish"), find("message", "echo:first"), find("message", "echo:second")
		print("page message", find("message", "hello from page") ~= nil)
		print("waiting sends after the load, in order", finish < first and first < second)
		view:sendMessageToJs(tricky)
		view:sendMessageToJs("empty?")
		view:sendMessageToJs("invalid?")
		return true
	end,
	function()
		if not find("message", "valid after invalid") or not find("message", "") or not find("message", "echo:" .. tricky) then return false end
		print("tricky text unchanged, empty text, after an invalid hand-over")
		print("page script", view:runJavaScript("1+2"), view:runJavaScript("window.innerWidth + 'x' + window.innerHeight"))
		print("settings", view:getScalesPageToFit(), view:getMediaPlaybackRequiresAction(), view:getAllowsInlineMediaPlayback())
		decide["data:text/html,vetoed"] = "nothing"
		view:loadRequest("data:text/html,vetoed")
		return true
	end,
	function()
		if not find("should", "data:text/html,vetoed") then return false end
		-- a vetoed load leaves the page as it was
		print("veto", view:getCurrentRequest())
		decide["data:text/html,allowed"] = true
		view:loadRequest("data:text/html,allowed")
		return true
	end,
	function()
		if view:getCurrentRequest() ~= "data:text/html,allowed" or view:isLoading() then return false end
		print("allowed")
		view:setListener(W.SHOULD_START_LOAD_WITH_REQUEST, nil)
		view:loadRequest("data:text/html,unheard")
		return true
	end,
	function()
		if view:getCurrentRequest() ~= "data:text/html,unheard" or view:isLoading() then return false end
		print("without a listener it loads", view:canGoBack())
		-- a port that was free a moment ago: nothing listens there
		local socket = require "socket"
		local probe = assert(socket.bind("127.0.0.1", 0))
		local _, port = probe:getsockname()
		probe:close()
		view:loadRequest("http://127.0.0.1:" .. port .. "/")
		return true
	end,
	function()
		local failed = find("fail")
		if not failed then return false end
		print("failed load", events[failed][2] ~= nil and #events[failed][2] > 0, events[failed][2])
		-- a page that never answers: the game goes on after the limit
		print("endless script", view:runJavaScript("while (true) {}"))
		view:closeWebView()
		print("closed", view:isLoading(), view:getCurrentRequest(), view:canGoBack())
		view:hasToolBar(false)
		view:initWebView(10, 20, 200, 150, false)
		view:loadHTML("<p>again</p>")
		return true
	end,
	function()
		if view:isLoading() or view:getCurrentRequest() == nil then return false end
		print("a fresh web view without the tool bar", view:runJavaScript("window.innerWidth + 'x' + window.innerHeight"))
		-- a view collected with its load's question waiting for the loop
		local collected = W.new()
		collected:setListener(W.SHOULD_START_LOAD_WITH_REQUEST, function() print("a collected view called back") return true end)
		collected:initWebView(0, 0, 100, 100, true)
		collected:loadRequest("data:text/html,never")
		-- page script waits in a nested turn of GLib, where the question comes
		collected:runJavaScript("1")
		collected = nil
		KIVOSim.forceGC()
		-- a view that keeps talking
		chatty = W.new()
		chatty:setListener(W.MESSAGE_FROM_JS, function()
			ticks = ticks + 1
			if chattyClosed then print("a closed view called back") end
		end)
		chatty:initWebView(0, 0, 100, 100, true)
		chatty:loadHTML("<script>KivoBridge.init(function () {}); setInterval(function () { KivoBridge.send('tick'); }, 5);</script>")
		return true
	end,
	function()
		if ticks < 3 then return false end
		-- the page's messages come while its script runs and wait for the loop; closing drops them
		chatty:runJavaScript("for (var i = 0; i < 5; i++) KivoBridge.send('tick'); 1")
		chattyClosed = true
		chatty:closeWebView()
		-- a view held by nothing while its page loads, from a server that never answers
		silent = assert(require("socket").bind("127.0.0.1", 0))
		local _, port = silent:getsockname()
		dropped = W.new()
		dropped:initWebView(0, 0, 100, 100, true)
		dropped:loadRequest("http://127.0.0.1:" .. port .. "/")
		return true
	end,
	function()
		if not dropped:isLoading() then return false end
		dropped = nil
		KIVOSim.forceGC()
		return true
	end,
}

local step, waited, idle = 1, 0, 0
KIVOGfxDevice.getFrameBuffer():onRender(function()
	if step > #steps then
		-- a few frames for anything a closed or collected view might still send
		idle = idle + 1
		if idle == 30 then
			print("done")
			io.stdout:flush()
			os.exit(0)
		end
		return
	end
	if steps[step]() then
		step, waited = step + 1, 0
	else
		waited = waited + 1
	end
end)
function onFinish()
	print("stuck at step", step)
	for _, event in ipairs(events) do print("event", unpack(event)) end
end
]==] })

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")
local command = string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
	-- WebKit's own processes set the locale up for themselves: one the system has
	.. "LANG=C.UTF-8 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=%s/webkit-ubsan.supp "
	.. "%s --size 320x240 --frames 1800 %s >%s/out.txt 2>%s/err.txt", runtime, here, T.kivo, game, scratch, scratch)
local status = os.execute(command)
local out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
eq(status, 0, "windowed: exit status; standard error:\n" .. err)
local function line(pattern, what) match(out, "\n" .. pattern .. "\n", what) end
match(out, "^before init\tfalse\tnil\tfalse\tfalse\n", "before initWebView")
line("page message\ttrue", "a page's message")
line("waiting sends after the load, in order\ttrue", "sends before the load")
line("tricky text unchanged, empty text, after an invalid hand%-over", "the bridge's text")
line("page script\t3\t320x196", "runJavaScript, and the page 44 lower and shorter under the tool bar")
line("settings\ttrue\ttrue\tfalse", "settings")
line("veto\tabout:blank", "a listener that returns nothing cancels")
line("allowed", "a listener that returns true lets the load go")
line("without a listener it loads\ttrue", "no listener")
line("failed load\ttrue\t[^\n]+", "a closed port fails with the error's text")
line("endless script\tnil", "a script that never returns")
line("closed\tfalse\tnil\tfalse", "after closeWebView")
line("a fresh web view without the tool bar\t200x150", "a new initWebView without the tool bar")
match(out, "\ndone\n$", "the run ends by itself")
eq(out:find("called back"), nil, "closed and collected views call nobody back")
match(out, "\nKIVOWebViewIOS: a web view was collected while its page was loading, so the page is dropped: "
	.. "keep a reference to the view %(a global or a field%) while it is in use\n", "a view collected while loading")
match(out, "\nNSLog works webview setup\n", "the set-up line")

-- A game in a window as a user runs it, on the real clock: a movie covers
-- it, a web view opens beside it, and the run ends with both still there:
-- once the page has loaded and the movie has had its frames, the game
-- writes a marker and a signal ends it; the frame count only bounds a run
-- that never gets there.
local both = T.makeGame(scratch .. "/both", { ["main.lua"] = [[
-- the engine's log kept in a file: the web view's set-up line goes there
KIVOLogMgr.openFile("both.log")
KIVOGfxDevice.setClearColor(0, 1, 0, 1)
KIVOMoviePlayerIOS.init("slow.ogv")
KIVOMoviePlayerIOS.play()
-- kept: a web view nothing refers to is collected, and closes
view = KIVOWebViewIOS.new()
local loaded = false
view:setListener(KIVOWebViewIOS.WEB_VIEW_DID_FINISH_LOAD, function()
	print("page loaded")
	loaded = true
end)
view:initWebView(40, 40, 200, 150)
view:loadHTML("<p>beside the game</p>")
-- No script hears of the movie's pictures. The first frame after play
-- waits for a file's first picture, and a later one takes it when that
-- wait ran out: some frames after play, it is up.
KIVOCoroutine.new():run(function()
	local frames = 0
	while not loaded or frames < 60 do
		frames = frames + 1
		coroutine.yield()
	end
	io.open("]] .. scratch .. [[/both-ready", "w"):close()
end)
function onFinish()
	local shot = KIVOImage.new()
	shot:load(arg[1])
	print(string.format("centre %08x", shot:getColor32(160, 120)))
end
]] })
-- five minutes of red: the cover outlasts the slowest page load the run allows
local movie = string.format("gst-launch-1.0 -q videotestsrc num-buffers=5 pattern=red ! video/x-raw,width=64,height=48,framerate=1/60 "
	.. "! theoraenc ! oggmux ! filesink location=%s/slow.ogv", both)
assert(os.execute(movie) == 0, movie)
local window = string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s LANG=C.UTF-8 "
	.. "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=%s/webkit-ubsan.supp", runtime, here)
status, out, err = T.signalWhen(scratch .. "/both-ready", "TERM",
	string.format("--size 320x240 --frames 7200 --screenshot %s/both.png %s %s/both.png", scratch, both, scratch), scratch, window)
eq(status, 0, "a movie and a web view in a window: exit status; standard error:\n" .. err)
eq(err, "", "a movie and a web view in a window: standard error")
match("\n" .. out, "\npage loaded\n", "the web view beside the game loads its page")
eq(out:find("NSLog works"), nil, "the set-up line is the log's, not standard output's")
match(T.readFile(both .. "/both.log") or "", "NSLog works webview setup\n", "the set-up line in the engine's log")
-- packed as alpha, blue, green, red
local b, g, r = out:match("centre ff(%x%x)(%x%x)(%x%x)\n")
eq(r ~= nil and tonumber(r, 16) > 200 and tonumber(g, 16) < 40 and tonumber(b, 16) < 40, true,
	"the movie covers the window: " .. out:sub(-200) .. "\nthe engine's log:\n" .. (T.readFile(both .. "/both.log") or ""))

-- headless: nothing is made, and it says so once
local headless = T.makeGame(scratch .. "/headless", { ["main.lua"] = [[
local view = KIVOWebViewIOS.new()
view:initWebView(0, 0, 100, 100)
view:initWebView(0, 0, 100, 100)
view:sendMessageToJs("hello")
print("headless", view:isHidden(), view:isLoading(), view:runJavaScript("1+2"))
-- a wrong self is reported, and the method returns nothing
print("wrong self", select("#", view.canGoBack(5)), select("#", view.getCurrentRequest({})), select("#", view.runJavaScript(view)))
]] })
local code, headlessOut, headlessErr = T.run("--headless --frames 1 " .. headless)
eq(code, 0, "headless: exit status")
eq(headlessErr, "", "headless: standard error")
local expected = "KIVOWebViewIOS: no window system here; web views are not made\n"
	.. "KIVOWebViewIOS::_sendMessageToJs\nKIVOWebViewIOS: no bridge; the message is not sent\n"
	.. "headless\tfalse\tfalse\tnil\n"
eq(headlessOut:sub(1, #expected), expected, "headless: one line for the web views, both lines for the send")
match(headlessOut, "\nwrong self\t0\t0\t0\n$", "a wrong self: nothing returned")
