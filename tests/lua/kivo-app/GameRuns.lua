-- How a game run starts and ends: a folder without main.lua, a failing
-- main.lua, the URL it was opened with, and the order of the end.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

local empty = T.makeGame(scratch .. "/empty", {})
local code, out, err = T.run("--headless " .. empty)
eq(code, 1, "no main.lua: exit status")
eq(err, "kivo: " .. empty .. " has no main.lua\n", "no main.lua: the message")
-- a folder's name reaches the terminal escaped: ESC and U+009B as JSON writes them
local hostile = T.makeGame(scratch .. "/hostile\27]0;title\7\194\155", {})
code, out, err = T.run("--headless '" .. hostile .. "'")
eq(err, "kivo: " .. scratch .. "/hostile\\u001b]0;title\\u0007\\u009b has no main.lua\n", "a hostile folder name: the message")
-- a main.lua that is there but cannot be read says so, with the host's reason
local locked = T.makeGame(scratch .. "/locked", { ["main.lua"] = "print('ran')" })
os.execute("chmod 000 '" .. locked .. "'")
-- whoever may read anything (root) reads it all the same: that case is left out
local readable = io.open(locked .. "/main.lua")
if readable then readable:close() end
local unreadableCases = {
	{ name = "a folder", make = "mkdir main.lua", reason = "Is a directory" },
	{ name = "a link to itself", make = "ln -s main.lua main.lua", reason = "Too many levels of symbolic links" },
	{ name = "a pipe", make = "mkfifo main.lua", reason = "not a regular file" },
	{ name = "a folder that may not be read", folder = locked, reason = "Permission denied", skip = readable ~= nil },
}
for _, case in ipairs(unreadableCases) do
	if not case.skip then
		local folder = case.folder or T.makeGame(scratch .. "/unreadable", {})
		if case.make then assert(os.execute("cd '" .. folder .. "' && " .. case.make) == 0, case.make) end
		code, out, err = T.run("--headless " .. folder)
		eq(code, 1, case.name .. ": exit status")
		eq(err, "kivo: cannot read " .. folder .. "/main.lua: " .. case.reason .. "\n", case.name .. ": the message")
	end
end
os.execute("chmod 700 '" .. locked .. "'")
-- a folder in any relative form is a game folder
local here = T.makeGame(scratch .. "/here", { ["main.lua"] = "print('here', KIVOEnvironment.resourceDirectory)" })
os.execute("mkdir -p '" .. here .. "/inner'")
for _, case in ipairs { { from = here, folder = "." }, { from = here, folder = "./" }, { from = here .. "/inner", folder = ".." },
		{ from = scratch, folder = "here" } } do
	code, out, err = T.runIn(case.from, "--headless --no-gl --frames 1 " .. case.folder)
	eq(code, 0, "game folder " .. case.folder .. ": exit status")
	eq(out, "here\t" .. here .. "\n", "game folder " .. case.folder .. ": its main.lua runs there")
end
-- a display that cannot be reached is no window: the run says so and fails
-- (what SDL's D-Bus client keeps is suppressed, as for every windowed run)
local unreachable = string.format("env DISPLAY=:9187 WAYLAND_DISPLAY= SDL_VIDEODRIVER= "
	.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 %s --frames 1 %s >%s/display.out 2>%s/display.err",
	arg[0]:match("^(.*)/[^/]*$"), T.kivo, here, scratch, scratch)
eq(os.execute(unreachable), 256, "an unreachable display: exit status 1")
eq(T.readFile(scratch .. "/display.err"), "kivo: no window: cannot open display :9187 (use --headless)\n",
	"an unreachable display: the message")
eq(T.readFile(scratch .. "/display.out"), "", "an unreachable display: nothing runs")
-- a folder where main.lua should be a file
os.execute("mkdir -p '" .. empty .. "/main.lua'")
code, out, err = T.run("--headless " .. empty)
eq(code, 1, "main.lua a folder: exit status")

local lifecycle = [[
KIVOApp.setListener(KIVOApp.APP_OPENED_FROM_URL, function(url) print("opened", url, KIVOSim.getElapsedFrames()) end)
KIVOApp.setListener(KIVOApp.SESSION_END, function() print("session end", KIVOSim.getElapsedFrames()) end)
-- ids other than the three events are ignored
KIVOApp.setListener(7, function() print("never") end)
print("constants", KIVOApp.APP_OPENED_FROM_URL, KIVOApp.SESSION_START, KIVOApp.SESSION_END,
	KIVOApp.DOMAIN_DOCUMENTS, KIVOApp.DOMAIN_CACHES, KIVOApp.DOMAIN_APP_SUPPORT,
	KIVOApp.INTERFACE_ORIENTATION_LANDSCAPE_LEFT, KIVOApp.INTERFACE_ORIENTATION_LANDSCAPE_RIGHT)
function onFinish() print("finish") end
]]
local game = T.makeGame(scratch .. "/lifecycle", { ["main.lua"] = lifecycle })
code, out, err = T.run("--headless --frames 2 --open-url kivo://level/3 " .. game)
eq(code, 0, "a run: exit status")
eq(err, "", "a run: standard error")
eq(out, "constants\t0\t1\t2\t9\t13\t14\t4\t3\nopened\tkivo://level/3\t1\nsession end\t2\nfinish\n",
	"the URL after main.lua and the first frame; the end after the last frame")

-- a failing main.lua is reported, its frames run and the run fails
local failing = T.makeGame(scratch .. "/failing", { ["main.lua"] = lifecycle .. "error('broken game')\n" })
code, out, err = T.run("--headless --frames 2 " .. failing)
eq(code, 1, "a failing main.lua: exit status")
match(err, "broken game", "a failing main.lua: the error")
match(out, "session end\t2\nfinish\n$", "a failing main.lua: the frames still run")

-- the runner's options mean the same for a game: stepped clock, touches, screenshot, no GL
local options = T.makeGame(scratch .. "/options", { ["main.lua"] = [[
KIVOInputMgr.device.touch:setCallback(function(kind, slot, x, y) print("touch", kind, x, y, KIVOSim.getElapsedFrames()) end)
function onFinish() print("time", string.format("%.2f", KIVOSim.getDeviceTime())) end
]] })
code, out, err = T.run("--headless --frames 4 --step 0.25 --touch 2:1:10:20:1 --touch 3:1:10:20:0 " .. options)
eq(code, 0, "runner options: exit status")
match(out, "^touch\t0\t10\t20\t1\ntouch\t2\t10\t20\t2\ntime\t1%.00\n$", "runner options: touches and the clock")
code, out, err = T.run("--no-gl --frames 1 --screenshot shot.png " .. options)
eq(code, 1, "--no-gl with a screenshot: exit status")
match(err, "no frame was rendered", "--no-gl with a screenshot: the reason")

local _, help = T.run("--help")
match(help, "or: [^\n]+ %[options%] <game%-folder> %[args%.%.%.%]\n", "--help names the game form")
for _, option in ipairs { "--size WxH", "--headless", "--open%-url URL" } do
	match(help, "\n  " .. option:gsub("%-%-", "%%-%%-") .. "[ \n]", "--help names " .. option)
end
code, _, err = T.run("--size 0x10 " .. options)
eq(code, 2, "a bad size: exit status")
match(err, "needs WIDTHxHEIGHT", "a bad size: the reason")

-- What the host echoes from outside (an environment variable, a title, a
-- path) reaches the terminal escaped: ESC, and 0x9B alone, which is no UTF-8
-- but starts a control sequence for a terminal in 8-bit mode
local hostileText = "x\27[31m\155"
local shownText = "x\\u001b[31m\\x9b"
T.writeFile(scratch .. "/" .. hostileText, "")
local echoed = {
	{ "SDL's reason for no sound device", "env SDL_AUDIODRIVER='" .. hostileText .. "'", "--no-gl %s",
		"KIVOFmodStudio.init()", "AudioSystem: no sound device (" },
	{ "a dialog's title with no display", nil, "--no-gl --frames 1 %s",
		"KIVODialog.showDialog('" .. hostileText .. "', 'm', 'OK', nil, nil, false, function() end)",
		"no display to show the dialog \"" .. shownText .. "\"" },
	{ "the data folder the device identifier cannot be kept in", "env XDG_DATA_HOME='" .. scratch .. "/" .. hostileText .. "'",
		"--headless --no-gl --frames 1 " .. here, nil, "cannot be kept in " .. scratch .. "/" .. shownText .. "/kivo-host/device-id" },
	{ "a screenshot that cannot be written", nil,
		"--headless --frames 1 --screenshot '" .. scratch .. "/" .. hostileText .. "/shot.png' " .. here, nil,
		"Couldn't open file: '" .. scratch .. "/" .. shownText .. "/shot.png'" },
	{ "a data buffer that cannot be saved", nil, "--no-gl %s",
		"KIVODataBuffer.new():save('" .. scratch .. "/" .. hostileText .. "/data')",
		"KIVODataBuffer: could not save " .. scratch .. "/" .. shownText .. "/data: Not a directory" },
}
for _, case in ipairs(echoed) do
	code, out, err = T.runIn(nil, case[3], case[4], case[2])
	eq((out .. err):find("[\27\155]"), nil, case[1] .. ": no raw ESC or 0x9B")
	eq((out .. err):find(case[5], 1, true) ~= nil, true, case[1] .. ": " .. case[5] .. " in " .. out .. err)
end
