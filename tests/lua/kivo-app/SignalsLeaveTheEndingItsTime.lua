-- Once a run's loop is over, its ending (session end, onFinish, the
-- engine's teardown) is what the host must not lose: a signal then, be it a
-- second one or the first after a run that ended by itself, does not stop
-- its Lua code. The ending that ends in time saves and exits as it would
-- have; one that does not is ended as the signal ends the process, never
-- with status 0.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

-- At frame 30 the game writes `marker`. Its ending writes `ending`, waits
-- for `go`, works a while and saves; `stuck` replaces the work. With
-- `teardown`, the engine's teardown writes `teardown` and runs that code.
local function script(stuck, teardown)
	return [[
local function exists(name)
	local file = io.open("]] .. scratch .. [[/" .. name)
	if file then file:close() end
	return file ~= nil
end
local frames = 0
KIVOCoroutine.new():run(function()
	while true do
		frames = frames + 1
		if frames == 30 then io.open("]] .. scratch .. [[/marker", "w"):close() end
		coroutine.yield()
	end
end)
local ended = false
local function ending(what)
	if ended then return end
	ended = true
	io.open("]] .. scratch .. [[/ending", "w"):close()
	while not exists("go") do end
	]] .. (stuck or [[local sum = 0
	for i = 1, 3000000 do sum = sum + i end]]) .. [[

	local save = io.open("]] .. scratch .. [[/save", "w")
	save:write(what)
	save:close()
	print(what)
end
KIVOApp.setListener(KIVOApp.SESSION_END, function() ending("session end") end)
function onFinish()
	ending("finish")
	print("finish", frames >= 30)
	io.stdout:flush()
end
-- collected when the engine's context goes
finalized = newproxy(true)
getmetatable(finalized).__gc = function()
	]] .. (teardown and ("io.open('" .. scratch .. "/teardown', 'w'):close(); " .. teardown) or "") .. [[

end
]]
end

-- `before` is sent once the marker is there (none: the run ends by its
-- frames), `during` once the ending runs, then `go` lets the ending on;
-- `after` is sent once the teardown runs. Each signal is taken before the
-- next goes; the run is killed after a minute in all (status 137). The
-- exit status, both outputs.
local function run(arguments, before, during, after)
	for _, name in ipairs({ "marker", "ending", "go", "save", "teardown" }) do os.remove(scratch .. "/" .. name) end
	os.execute(string.format("sh -c '%s %s >%s/out 2>%s/err & pid=$!; n=0; "
		.. "until_there() { until [ -e %s/$1 ] || [ -e %s/$2 ] || ! kill -0 $pid 2>/dev/null || [ $n -ge 1200 ]; do sleep 0.05; n=$((n+1)); done; }; "
		.. "send() { for s in $*; do kill -$s $pid; while grep -qs \"^ShdPnd:.*[1-9a-f]\" /proc/$pid/status; do sleep 0.01; done; done; }; "
		.. "until_there marker ending; send %s; until_there ending ending; send %s; touch %s/go; "
		.. "until_there teardown teardown; send %s; until_there gone gone; "
		.. "kill -KILL $pid 2>/dev/null; wait $pid; echo $? >%s/status'",
		T.kivo, arguments, scratch, scratch, scratch, scratch, before, during, scratch, after, scratch))
	return tonumber(T.readFile(scratch .. "/status")), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err")
end

-- code that does not end: a loop, or blocked in C (a socket's receive
-- without a timeout, from a peer that sends nothing)
local loop = "while true do end"
local blocked = "local socket = require 'socket'; local server = assert(socket.bind('127.0.0.1', 0)); "
	.. "local _, port = server:getsockname(); local client = assert(socket.connect('127.0.0.1', port)); "
	.. "local peer = server:accept(); client:receive()"

local path = scratch .. "/script.lua"
local game = T.makeGame(scratch .. "/game", {})
local endless = "--headless --no-gl --frames 100000000 "
local cases = {
	-- a second signal while the ending runs: twice SIGTERM, an impatient
	-- Ctrl+C, a logout's SIGHUP then SIGTERM
	{ name = "game, SIGTERM twice", target = game, before = "TERM", during = "TERM", code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	{ name = "game, SIGINT twice", target = game, before = "INT", during = "INT", code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	{ name = "game, SIGHUP then SIGTERM", target = game, before = "HUP", during = "TERM", code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	{ name = "script, SIGTERM twice", target = path, before = "TERM", during = "TERM", code = 0, out = "^finish\nfinish\ttrue\n$", save = "finish" },
	-- the first signal after a run that ended by itself counts as a second one
	{ name = "game run to its end, SIGINT", target = game, frames = 40, before = "", during = "INT", code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	-- an ending that does not end is ended as the signal ends the process
	{ name = "game, an endless session end", stuck = loop, target = game, before = "TERM", during = "TERM", code = 143, out = "^$" },
	-- what the run printed before is kept, as a last try keeps it
	{ name = "script, an endless onFinish after a print", stuck = "print('stuck') " .. loop, target = path, before = "TERM", during = "INT", code = 130, out = "^stuck\n$" },
	{ name = "game run to its end, an endless session end", stuck = loop, target = game, frames = 40, before = "", during = "INT", code = 130, out = "^$" },
	{ name = "script run to its end, onFinish blocked in C", stuck = blocked, target = path, frames = 40, before = "", during = "TERM", code = 143, out = "^$" },
	-- the teardown, which may wait for other threads, is part of the ending:
	-- a signal there, or one still counting down from the ending before it
	{ name = "script run to its end, SIGTERM in a teardown blocked in C", teardown = blocked, target = path, frames = 40, before = "", during = "", after = "TERM", code = 143, out = "^finish\nfinish\ttrue\n$", save = "finish" },
	{ name = "game, SIGTERM twice, then a teardown blocked in C", teardown = blocked, target = game, before = "TERM", during = "TERM", code = 143, out = "^session end\nfinish\ttrue\n$", save = "session end" },
}
for _, case in ipairs(cases) do
	T.writeFile(path, script(case.stuck, case.teardown))
	T.writeFile(game .. "/main.lua", script(case.stuck, case.teardown))
	local frames = case.frames and string.format("--headless --no-gl --frames %d ", case.frames) or endless
	local code, out, err = run(frames .. case.target, case.before, case.during, case.after or "")
	eq(code, case.code, case.name .. ": exit status")
	match(out, case.out, case.name .. ": output")
	eq(err, "", case.name .. ": standard error")
	eq(T.readFile(scratch .. "/save"), case.save, case.name .. ": the save")
end
