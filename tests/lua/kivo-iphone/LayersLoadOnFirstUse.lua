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
KIVOMoviePlayerIOS.init("none.ogv")
print("after a movie", mapped())
-- nothing listens on port 1: the transfer fails, but it loads libcurl
local task = KIVOHttpTaskCurl.new()
task:httpGet("http://127.0.0.1:1/", nil, false, true)
print("after a transfer", mapped(), task:getResponseCode())
]] })

local code, out, err = T.run("--headless --frames 1 " .. game)
eq(code, 0, "exit status; standard error:\n" .. err)
eq(err, "", "standard error")
match(out, "at start\t\n", "nothing of the layers at start")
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
