-- What a game's pages store is the game's own: two games on a virtual X
-- display, one page origin, each game's local storage in its own folders.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
local data, cache = scratch .. "/data", scratch .. "/cache"
os.execute(string.format("rm -rf '%s' '%s'", data, cache))

-- `kivo <game> store` keeps a value in the page's local storage; without
-- "store" the game prints what is there
local main = [==[
view = KIVOWebViewIOS.new()
view:setListener(KIVOWebViewIOS.WEB_VIEW_DID_FINISH_LOAD, function()
	if arg[1] == "store" then view:runJavaScript("localStorage.setItem('kept', '" .. arg[0] .. "')") end
	print("kept", view:runJavaScript("String(localStorage.getItem('kept'))"))
	view:closeWebView()
	os.exit(0)
end)
view:initWebView(0, 0, 100, 100, true)
view:loadHTML("<p>storage</p>", "http://kivo.test/")
]==]
local first = T.makeGame(scratch .. "/first", { ["main.lua"] = main })
local second = T.makeGame(scratch .. "/second", { ["main.lua"] = main })

local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")
local function run(game, mode)
	local command = string.format("timeout 120 xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
		.. "XDG_DATA_HOME=%s XDG_CACHE_HOME=%s LANG=C.UTF-8 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=%s/webkit-ubsan.supp "
		.. "%s --size 320x240 --frames 1800 %s %s >%s/out.txt 2>%s/err.txt", runtime, data, cache, here, T.kivo, game, mode,
		scratch, scratch)
	local status = os.execute(command)
	local out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
	T.expectEqual(status, 0, game .. " " .. mode .. ": exit status; standard error:\n" .. err)
	return out:match("\nkept\t([^\n]*)\n") or out
end

T.expectEqual(run(first, "store"), first, "the first game keeps its value")
T.expectEqual(run(second, "read"), "null", "the second game reads nothing of the first's")
T.expectEqual(run(first, "read"), first, "the first game reads its own value in a later run")

-- the engine's own folders hold only games' folders (named from the games'
-- folders): nothing of WebKit, nor the device identifier, sits where a
-- game's folder could be named like it
local function listing(folder)
	local names = {}
	for name in io.popen("ls -A '" .. folder .. "'"):lines() do
		names[#names + 1] = (name:match("^first") or name:match("^second") or "stray:" .. name)
	end
	return table.concat(names, " ")
end
T.expectEqual(listing(data .. "/kivo"), "first second", "the data folder")
T.expectEqual(listing(cache .. "/kivo"), "first second", "the cache folder")
T.expectMatch(io.popen("ls '" .. data .. "'/kivo/first*/WebKit"):read("*a"), "localstorage", "the first game's web storage")
