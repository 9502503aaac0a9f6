-- `kivo <game-folder>`: the folder's main.lua runs there, with info.json as
-- the information dictionary and the host's values in the environment;
-- frames run until --frames, then the session ends and onFinish runs.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

local values = [[
local E = KIVOEnvironment
for _, key in ipairs { "horizontalResolution", "verticalResolution", "screenDpi", "appDisplayName", "appID",
	"appVersion", "cacheDirectory", "countryCode", "devModel", "documentDirectory", "iosRetinaDisplay", "iosScale",
	"languageCode", "osBrand", "resourceDirectory" } do
	print(key, E[key])
end
print("devName", E.devName ~= nil, "osVersion", E.osVersion ~= nil, "deviceID", E.deviceID)
print("connectionType", E.connectionType == 0 or E.connectionType == 1 or E.connectionType == 2)
print("info", TarnwickInfo.version, TarnwickInfo.buildNumber, TarnwickInfo.isBeta, TarnwickInfo.isRelease,
	TarnwickInfo.crashReportAppID)
]]

local game = T.makeGame(scratch .. "/spark", {
	["main.lua"] = values .. [[
print("data", io.open("data.txt"):read("*a"))
function onFinish() print("frames", KIVOSim.getElapsedFrames()) end
]],
	["data.txt"] = "read by a relative name",
	["info.json"] = [[{"CFBundleDisplayName": "Spark", "CFBundleIdentifier": "org.kivo.spark",
		"CFBundleShortVersionString": "1.2", "CFBundleVersion": 7, "isBeta": "yes", "isRelease": true,
		"crashReportAppID": "spark-reports", "extra": [1], "note": "kept"}]],
})
local code, out, err = T.run("--headless --frames 3 --step 0.1 " .. game)
eq(code, 0, "a game: exit status")
-- values of a type the host does not read are named, each with the reason
local info = game .. "/info.json: key "
local ignored = {}
for line in err:gmatch("[^\n]+") do ignored[#ignored + 1] = line end
table.sort(ignored)
eq(table.concat(ignored, "\n"), table.concat({
	"kivo: " .. info .. '"CFBundleVersion" is a number, where a string is expected; it is ignored',
	"kivo: " .. info .. '"extra" is an array, where a string or a boolean is expected; it is ignored',
	"kivo: " .. info .. '"isBeta" is a string, where a boolean (true or false) is expected; it is ignored',
}, "\n"), "a game: the ignored keys")
local seen = {}
for key, value in out:gmatch("([%w]+)\t([^\n]*)\n") do seen[key] = value end
local expected = {
	horizontalResolution = "960", verticalResolution = "640", screenDpi = "163",
	appDisplayName = "Spark", appID = "org.kivo.spark", appVersion = "1.2",
	cacheDirectory = scratch .. "/cache/kivo/org.kivo.spark", countryCode = "AT", devModel = "PC",
	documentDirectory = scratch .. "/data/kivo/org.kivo.spark/Documents", iosRetinaDisplay = "false", iosScale = "1",
	languageCode = "de", osBrand = "Linux", resourceDirectory = game,
	connectionType = "true",
	-- a build number that is not a string and a flag that is not a boolean are missing
	info = "1.2\tnil\tfalse\ttrue\tspark-reports",
	data = "read by a relative name", frames = "3",
}
for key, value in pairs(expected) do eq(seen[key], value, "a game sees " .. key) end
match(seen.devName, "^true\tosVersion\ttrue\tdeviceID\t%x+%-%x+%-4%x+%-%x+%-%x+$", "a game sees the device values")

-- the identifier stays from run to run, in the user's data folder, apart from the games' folders
local id = seen.devName:match("deviceID\t(.*)$")
local idFile = scratch .. "/data/kivo-host/device-id"
eq(T.readFile(idFile), id .. "\n", "the device identifier is kept")
local root = arg[0]:match("^(.*)/tests/lua/kivo%-app/[^/]*$")
match(T.readFile(root .. "/README.md"), "`%$XDG_DATA_HOME/kivo%-host/device%-id`", "the README names where it is kept")
_, out = T.run("--headless --frames 1 " .. game)
match(out, "deviceID\t" .. id:gsub("%-", "%%-") .. "\n", "the next run has the same identifier")
-- a file there that holds no identifier may be the player's: it stays, the
-- run has its own, and standard error says why
T.writeFile(idFile, "../../../etc/passwd\n")
_, out, err = T.run("--headless --frames 1 " .. game)
local own = out:match("deviceID\t([^\n]*)\n")
match(own, "^%x+%-%x+%-4%x+%-%x+%-%x+$", "a file of other text: the run's own identifier")
match(err, "\nAKUIos: the device identifier cannot be kept in " .. idFile:gsub("%p", "%%%0")
	.. ": it holds no identifier; each run has a new one\n$", "a file of other text: the warning")
eq(T.readFile(idFile), "../../../etc/passwd\n", "a file of other text stays")
-- an empty file is what a power loss leaves of one: it holds nothing, and
-- the identifier is written there
T.writeFile(idFile, "")
_, out, err = T.run("--headless --frames 1 " .. game)
local filled = out:match("deviceID\t([^\n]*)\n")
match(filled, "^%x+%-%x+%-4%x+%-%x+%-%x+$", "an empty file: an identifier")
eq(T.readFile(idFile), filled .. "\n", "an empty file: the identifier is kept there")
eq(err:find("device identifier", 1, true), nil, "an empty file: no warning")
-- a link there is never followed, even to nothing yet: no folder is made
-- on its way, and standard error says why
os.remove(idFile)
os.execute("ln -s '" .. scratch .. "/elsewhere/id' '" .. idFile .. "'")
_, out, err = T.run("--headless --frames 1 " .. game)
match(out, "deviceID\t%x+%-%x+%-4%x+%-%x+%-%x+\n", "a link: the run's own identifier")
match(err, "\nAKUIos: the device identifier cannot be kept in " .. idFile:gsub("%p", "%%%0")
	.. ": it is a symbolic link; each run has a new one\n$", "a link: the warning")
eq(os.execute("test -e '" .. scratch .. "/elsewhere'") ~= 0, true, "a link: nothing made where it points")

-- one kept where it was before, among the games' folders, is moved once; a
-- game whose identifier names that place saves there like any other
local former = scratch .. "/data/kivo/device-id"
os.remove(idFile)
os.execute("rm -rf '" .. former .. "' && mkdir -p '" .. scratch .. "/data/kivo'")
T.writeFile(former, id .. "\n")
local named = T.makeGame(scratch .. "/named", {
	["info.json"] = [[{"CFBundleIdentifier": "device-id"}]],
	["main.lua"] = [[
local save = KIVOEnvironment.documentDirectory .. "/save.txt"
print("deviceID", KIVOEnvironment.deviceID)
local old = io.open(save)
print("before", old and old:read("*a"))
KIVOFileSystem.affirmPath(KIVOEnvironment.documentDirectory)
local file = io.open(save, "w")
print("saved", file and file:write("level 7") and file:close())
]] })
for run, saved in ipairs { "nil", "level 7" } do
	code, out, err = T.run("--headless --no-gl --frames 1 " .. named)
	eq(code, 0, "a game named device-id, run " .. run .. ": exit status")
	eq(err, "", "a game named device-id, run " .. run .. ": standard error")
	eq(out, "deviceID\t" .. id .. "\nbefore\t" .. saved .. "\nsaved\ttrue\n", "a game named device-id, run " .. run)
end
eq(T.readFile(idFile), id .. "\n", "the former identifier is kept in its new place")

-- a data home where nothing can be kept: a new identifier each run, and the log says why
T.writeFile(scratch .. "/blocked", "")
local ids = {}
for run = 1, 2 do
	os.execute(string.format("XDG_DATA_HOME='%s/blocked' %s --headless --no-gl --frames 1 %s >%s/out.txt 2>%s/err.txt",
		scratch, T.kivo, named, scratch, scratch))
	out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
	eq(err, "AKUIos: the device identifier cannot be kept in " .. scratch
		.. "/blocked/kivo-host/device-id: Not a directory; each run has a new one\n", "a blocked data home: the warning")
	match(out, "^deviceID\t", "a blocked data home: standard output")
	ids[run] = out:match("deviceID\t([^\n]*)")
end
eq(ids[1] ~= ids[2], true, "a blocked data home: a new identifier each run")

-- one kept where it was before, in a data home that takes no new one: that
-- one each run, and the warning says where it stays
local stuck = scratch .. "/stuck"
os.execute("mkdir -p '" .. stuck .. "/kivo'")
T.writeFile(stuck .. "/kivo-host", "")
T.writeFile(stuck .. "/kivo/device-id", id .. "\n")
for run = 1, 2 do
	os.execute(string.format("XDG_DATA_HOME='%s' %s --headless --no-gl --frames 1 %s >%s/out.txt 2>%s/err.txt",
		stuck, T.kivo, named, scratch, scratch))
	out, err = T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
	eq(err, "AKUIos: the device identifier cannot be moved to " .. stuck .. "/kivo-host/device-id: Not a directory; "
		.. "it stays in " .. stuck .. "/kivo/device-id\n", "a former identifier that cannot move, run " .. run .. ": the warning")
	match(out, "^deviceID\t" .. id:gsub("%-", "%%-") .. "\n", "a former identifier that cannot move, run " .. run)
end

-- an app ID that names a path: the folder's name keeps the files inside the XDG folders
T.makeGame(scratch .. "/escape", {
	["main.lua"] = values,
	["info.json"] = [[{"CFBundleIdentifier": "../../../.ssh"}]],
})
_, out = T.run("--headless --frames 1 " .. scratch .. "/escape")
match(out, "\ncacheDirectory\t" .. (scratch .. "/cache/kivo/escape"):gsub("%-", "%%-") .. "%-%x%x%x%x%x%x%x%x\n", "an app ID with a path")
match(out, "\nappID\t../../../.ssh\n", "the app ID itself is published as it is")

-- no information dictionary: missing values, false flags; a too large one is refused
T.makeGame(scratch .. "/bare", { ["main.lua"] = values, ["info.json"] = '{"CFBundleIdentifier": "' .. ("x"):rep(70000) .. '"}' })
code, out, err = T.run("--headless --size 400x300 --frames 1 " .. scratch .. "/bare")
eq(code, 0, "a large info.json: exit status")
match(err, "info%.json is ignored: larger than 64 KiB", "a large info.json: the reason")
match(out, "\nappID\tnil\n", "a large info.json: no app ID")
match(out, "\ninfo\tnil\tnil\tfalse\tfalse\tnil\n", "a large info.json: no game info, false flags")
match(out, "^horizontalResolution\t400\nverticalResolution\t300\n", "--size sets the screen")
match(out, "\ncacheDirectory\t[^\n]*/cache/kivo/bare%-%x%x%x%x%x%x%x%x\n", "no app ID: the folder's name and a hash")

-- one typo ignores the whole file, identifier and all: where it is, and
-- which data folder the game has instead, since its old saves seem gone
local typo = T.makeGame(scratch .. "/typo", {
	["main.lua"] = values,
	["info.json"] = '{\n\t"CFBundleIdentifier": "org.kivo.typo"\n\t"CFBundleDisplayName": "Typo"\n}\n',
})
code, out, err = T.run("--headless --no-gl --frames 1 " .. typo)
eq(code, 0, "a typo in info.json: exit status")
local folder = out:match("\ndocumentDirectory\t([^\n]*)/Documents\n")
match(folder or "", "/data/kivo/typo%-%x+$", "a typo in info.json: the data folder without the identifier")
eq(err, "kivo: " .. typo .. "/info.json is ignored: line 3, column 22: '}' expected; "
	.. "without its CFBundleIdentifier the game's data folder is " .. tostring(folder) .. "\n", "a typo in info.json: the message")

-- no data home at all: no documents folder, and standard error says why, once
local log = scratch .. "/no-home.log"
os.execute(string.format("env -u HOME -u XDG_DATA_HOME '%s' --headless --no-gl --frames 1 '%s' >'%s' 2>'%s.err'",
	T.kivo, typo, log, log))
match(T.readFile(log), "\ndocumentDirectory\tnil\n", "no data home: no documents folder")
local said = T.readFile(log .. ".err")
local _, times = said:gsub("neither XDG_DATA_HOME nor HOME names an absolute folder", "")
eq(times, 1, "no data home: why, once:\n" .. said)

-- games without an ID in folders of the same name keep their data apart; each keeps its own from run to run
local folders = {}
for _, place in ipairs { "one", "two", "one" } do
	local same = T.makeGame(scratch .. "/" .. place .. "/game", { ["main.lua"] = values })
	_, out = T.run("--headless --no-gl --frames 1 " .. same)
	folders[#folders + 1] = out:match("\ndocumentDirectory\t([^\n]*)\n")
end
match(folders[1], "/data/kivo/game%-%x+/Documents$", "same name: the documents folder")
T.expectEqual(folders[1] ~= folders[2], true, "same name, other place: other folders")
eq(folders[3], folders[1], "same place: the same folders")
