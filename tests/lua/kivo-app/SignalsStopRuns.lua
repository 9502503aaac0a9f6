-- SIGINT, SIGTERM and SIGHUP end a run in order between two frames; Lua
-- code that does not come back (a loop in a coroutine) is stopped with an
-- error, as the lua interpreter stops it, and the run then ends in order all
-- the same. A second signal the run cannot take ends the process.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

-- At frame 30 the script writes the marker, then runs `stuck`: a loop that
-- never comes back, in the coroutine itself or in a Lua coroutine it resumes.
local loop = "while true do end"
local inWrap = "coroutine.wrap(function() " .. loop .. " end)()"
local inResume = "print(coroutine.resume(coroutine.create(function() " .. loop .. " end)))"
local function script(stuck)
	return [[
local frames = 0
KIVOCoroutine.new():run(function()
	while true do
		frames = frames + 1
		if frames == 30 then
			io.open("]] .. scratch .. [[/marker", "w"):close()
			]] .. (stuck or "") .. [[

		end
		coroutine.yield()
	end
end)
KIVOApp.setListener(KIVOApp.SESSION_END, function() print("session end") end)
function onFinish() print("finish", frames >= 30) end
]]
end

-- code a signal cannot stop: blocked in C (a socket's receive without a
-- timeout, from a peer that sends nothing), or a loop that catches the
-- error the interrupt raises
local blocked = "local socket = require 'socket'; local server = assert(socket.bind('127.0.0.1', 0)); "
	.. "local _, port = server:getsockname(); local client = assert(socket.connect('127.0.0.1', port)); "
	.. "local peer = server:accept(); client:receive()"
local catching = "local function spin() while true do end end; while true do pcall(function() while true do pcall(spin) end end) end"

local path = scratch .. "/script.lua"
local game = T.makeGame(scratch .. "/game", {})

local cases = {
	-- taken between frames: the run ends as after its last frame
	{ name = "script, SIGTERM", target = path, signals = "TERM", code = 0, out = "^finish\ttrue\n$" },
	{ name = "game, SIGINT", target = game, signals = "INT", code = 0, out = "^session end\nfinish\ttrue\n$" },
	-- a loop that never yields: stopped after a short grace, or at once by a second signal
	{ name = "stuck script, SIGINT", stuck = loop, target = path, signals = "INT", code = 1, out = "interrupted!.*\nfinish\ttrue\n$" },
	{ name = "stuck script, two signals", stuck = loop, target = path, signals = "INT INT", code = 1, out = "interrupted!.*\nfinish\ttrue\n$" },
	-- a game reports the error on standard error
	{ name = "stuck game, SIGTERM", stuck = loop, target = game, signals = "TERM", code = 0, out = "^session end\nfinish\ttrue\n$", err = "^[^\n]*interrupted!\nstack traceback:\n" },
	-- a Lua coroutine resumed from the running one is stopped in its turn
	{ name = "stuck in coroutine.wrap", stuck = inWrap, target = path, signals = "INT", code = 1, out = "interrupted!.*\nfinish\ttrue\n$" },
	{ name = "stuck in coroutine.resume", stuck = inResume, target = path, signals = "TERM", code = 0, out = "^false\t[^\n]*interrupted!\nfinish\ttrue\n$" },
	-- a closed terminal ends a game as SIGTERM does
	{ name = "game, SIGHUP", target = game, signals = "HUP", code = 0, out = "^session end\nfinish\ttrue\n$" },
	-- a second signal not taken in time ends the process as the signal does
	-- (128 + its number), after the session end where Lua code still runs
	{ name = "game blocked in C, two signals", stuck = blocked, target = game, signals = "TERM TERM", code = 143, out = "^$" },
	{ name = "script blocked in C, two signals", stuck = blocked, target = path, signals = "INT HUP", code = 129, out = "^$" },
	{ name = "game catching the interrupt, two signals", stuck = catching, target = game, signals = "INT INT", code = 130, out = "^session end\n$" },
	{ name = "script catching the interrupt, two signals", stuck = catching, target = path, signals = "TERM TERM", code = 143, out = "^$" },
}
for _, case in ipairs(cases) do
	T.writeFile(path, script(case.stuck))
	T.writeFile(game .. "/main.lua", script(case.stuck))
	local code, out, err = T.signalWhen(scratch .. "/marker", case.signals, "--headless --no-gl --frames 100000000 " .. case.target, scratch)
	eq(code, case.code, case.name .. ": exit status")
	match(out, case.out, case.name .. ": output")
	if case.err then match(err, case.err, case.name .. ": standard error") else eq(err, "", case.name .. ": standard error") end
end

-- At frame 10 the script sends itself the signal, which the host takes
-- before kill returns; `finish` is the body of its onFinish.
local function signalsItself(signal, finish)
	return [[
local frames = 0
KIVOCoroutine.new():run(function()
	while true do
		frames = frames + 1
		if frames == 10 then os.execute("kill -]] .. signal .. [[ $PPID") end
		coroutine.yield()
	end
end)
KIVOApp.setListener(KIVOApp.SESSION_END, function() print("session end") end)
function onFinish()
	print("finish", frames)
	]] .. (finish or "") .. [[

end
]]
end

-- A run started with SIGHUP ignored (under nohup) goes on ignoring it, to
-- its last frame.
T.writeFile(path, signalsItself("HUP"))
for _, case in ipairs({ { ignored = true, out = "finish\t41\n" }, { ignored = false, out = "finish\t10\n" } }) do
	local status = os.execute(string.format("%s %s --headless --no-gl --frames 40 %s >%s/out 2>%s/err",
		case.ignored and "trap '' HUP;" or "", T.kivo, path, scratch, scratch))
	local name = case.ignored and "SIGHUP ignored at start" or "SIGHUP"
	eq(status, 0, name .. ": exit status")
	eq(T.readFile(scratch .. "/out"), case.out, name .. ": frames run")
	eq(T.readFile(scratch .. "/err"), "", name .. ": standard error")
end

-- Once the run has taken a signal it is ending, and no loop takes another:
-- a second signal while the ending is blocked in C ends the process. The
-- ending writes the marker and blocks, again and again should the signal
-- meet its Lua code first.
local ending = signalsItself("TERM", "io.stdout:flush(); while true do pcall(function() io.open('" .. scratch
	.. "/marker', 'w'):close(); " .. blocked .. " end) end")
T.writeFile(path, ending)
T.writeFile(game .. "/main.lua", ending)
for _, case in ipairs({ { target = path, out = "^finish\t10\n$" }, { target = game, out = "^session end\nfinish\t10\n$" } }) do
	local code, out, err = T.signalWhen(scratch .. "/marker", "INT", "--headless --no-gl --frames 100000000 " .. case.target, scratch)
	eq(code, 130, case.target .. ", a signal while the ending blocks: exit status")
	match(out, case.out, case.target .. ", a signal while the ending blocks: output")
	eq(err, "", case.target .. ", a signal while the ending blocks: standard error")
end
