-- The web view, movie, location and HTTP (libcurl) layers are modules loaded
-- when a game first uses one: a game that uses none never maps their libraries, and a
-- missing module fails its service, said in the log, and nothing else.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

-- which of the layers' libraries the process has mapped, by name
local game = T.makeGame(scratch .. "/game", { ["main.lua"] = [[
local function mapped()
	local maps = io.open("/proc/self/maps"):read("*a")
	local found = {}
	for _, name in ipairs { "libgtk%-3", "libwebkit2gtk", "libgstreamer", "libgeoclue", "libcurl", "kivo%-movie", "kivo%-location", "kivo%-curl" } do
		if maps:find(name) then found[#found + 1] = name:gsub("%%", "") end
	end
	return table.concat(found, " ")
end
print("at start", mapped())
-- the host's loop, with its URL loading, has run by the end
function onFinish()
	print("after the frames", mapped())
	KIVOMoviePlayerIOS.init("none.ogv")
	print("after a movie", mapped())
	-- nothing listens on port 1: the transfer fails, but it loads libcurl
	local task = KIVOHttpTaskCurl.new()
	task:httpGet("http://127.0.0.1:1/", nil, false, true)
	print("after a transfer", mapped(), task:getResponseCode())
end
]] })

local code, out, err = T.run("--headless --frames 3 " .. game)
eq(code, 0, "exit status; standard error:\n" .. err)
eq(err, "", "standard error")
match(out, "at start\t\n", "nothing of the layers at start")
match(out, "after the frames\t\n", "nothing of the layers after the frames")
match(out, "after a movie\tlibgstreamer kivo%-movie\n", "a movie loads the movie layer only")
match(out, "after a transfer\tlibgstreamer libcurl kivo%-movie kivo%-curl\t0\n", "a transfer loads the HTTP layer")

-- the executable alone, without its modules: each service fails on its own
local bare = scratch .. "/bare"
os.execute(string.format("rm -rf '%s' && mkdir -p '%s' && cp '%s' '%s/kivo'", bare, bare, T.kivo, bare))
local command = string.format("'%s/kivo' --headless --frames 2 --location %s >%s/out.txt 2>%s/err.txt", bare, game, scratch, scratch)
local status = os.execute(command)
out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
eq(status, 0, "without modules: exit status; standard error:\n" .. err)
match(out, "KIVOMoviePlayerIOS: none%.ogv is not played: there is no movie player\n", "without modules: the movie is not played")
match(err, "kivo: the movie layer is not available: [^\n]*kivo%-movie%.so", "without modules: the movie layer's reason")
match(err, "kivo: no location service: the location layer is not available\n", "without modules: no location service")
match(out, "after a transfer\t\t0\n", "without modules: the transfer fails")
match(err, "kivo: the curl layer is not available: [^\n]*kivo%-curl%.so", "without modules: the HTTP layer's reason")
match(err, "kivo: the movie layer is not available: kivo%-movie%.so is missing: looked for in " .. bare:gsub("%p", "%%%0")
	.. " and " .. bare:gsub("%p", "%%%0") .. "/[^\n]*\n", "without modules: where the movie layer was looked for")

-- a module cut short fails its service with its reason, before it is mapped
local built = T.kivo:match("^(.*)/[^/]*$")
os.execute(string.format("head -c 20000 '%s/kivo-movie.so' >'%s/kivo-movie.so'", built, bare))
status = os.execute(command)
out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
eq(status, 0, "a movie module cut short: exit status; standard error:\n" .. err)
match(err, "kivo: the movie layer is not available: " .. bare:gsub("%p", "%%%0")
	.. "/kivo%-movie%.so is cut short: its loadable segments end at byte %d+ of 20000\n", "a movie module cut short: its reason")

-- in a window the web view layer is missing, or cut short: said so, not that there is no window system
local viewer = T.makeGame(scratch .. "/viewer", { ["main.lua"] = [[
KIVOWebViewIOS.new():initWebView(0, 0, 100, 100)
]] })
local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")
for _, case in ipairs {
	{ name = "missing", reason = "kivo%-webview%.so is missing: looked for in " .. bare:gsub("%p", "%%%0") .. " and " },
	{ name = "cut short", cut = true, reason = bare:gsub("%p", "%%%0") .. "/kivo%-webview%.so is cut short: " },
} do
	if case.cut then os.execute(string.format("head -c 20000 '%s/kivo-webview.so' >'%s/kivo-webview.so'", built, bare)) end
	status = os.execute(string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
		.. "'%s/kivo' --size 320x240 --frames 2 %s >%s/out.txt 2>%s/err.txt", runtime, bare, viewer, scratch, scratch))
	out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
	eq(status, 0, "a web view module " .. case.name .. ": exit status; standard error:\n" .. err)
	match(err, "^kivo: the webview layer is not available: " .. case.reason, "a web view module " .. case.name .. ": its reason")
	eq(out, "KIVOWebViewIOS: the web view layer is not available; web views are not made\n",
		"a web view module " .. case.name .. ": the log")
end
