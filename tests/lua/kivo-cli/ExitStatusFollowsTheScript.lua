-- The runner exits 0 when the script ran, 1 when it could not be loaded or
-- raised an error, and with the script's own code through os.exit.
local T = require "KivoScriptTest"

local cases = {
	{ name = "clean run", script = "print('ran')", code = 0, out = "^ran\n$" },
	{ name = "os.exit code", script = "print('before') os.exit(3) print('after')", code = 3, out = "^before\n$" },
	{ name = "os.exit zero", script = "os.exit(0)", code = 0, out = "^$" },
	-- the trace starts at the failing call: the handler that prints it is no frame of it
	{ name = "run-time error", script = "local function f() error('boom') end f()", code = 1,
		out = "^[^\n]*:1: boom\nstack traceback:\n\t%[C%] in function 'error'\n\t[^\n]*:1 in function 'f'\n\t[^\n]*:1 in main chunk\n$" },
	{ name = "error after output", script = "print('half') error('late')", code = 1, out = "^half\n.*late" },
	-- an error value without text is named by its type; nil, as lua has it, by nothing but the trace
	{ name = "a table as the error", script = "error({})", code = 1, out = "^%(error object is a table value%)\nstack traceback:\n" },
	{ name = "nil as the error", script = "error()", code = 1, out = "^stack traceback:\n" },
	-- a load error is one "-- " line and nothing runs
	{ name = "syntax error", script = "print('ran')\nlocal = 1", code = 1, out = "^%-%- [^\n]*\n$" },
	-- an error during the frames fails the run; the frames and onFinish still run
	{ name = "coroutine error", args = "--frames 3 --no-gl %s", code = 1,
		out = "frame 2 fails\nstack traceback:\n\t%[C%] in function 'error'\n\t[^\n]*:2 in function <[^\n]*:2>\nframe 3\nfinish\n$", script = [[
local frame = 0
KIVOCoroutine.new():run(function() coroutine.yield() error("frame 2 fails") end)
KIVOCoroutine.new():run(function() while true do frame = frame + 1 if frame == 3 then print("frame 3") end coroutine.yield() end end)
function onFinish() print("finish") end]] },
	{ name = "failing assert in a timer callback", args = "--frames 2 --step 0.1 --no-gl %s", code = 1, out = "checked late", script = [[
local timer = KIVOTimer.new()
timer:setSpan(0.05)
timer:setListener(KIVOTimer.EVENT_TIMER_END_SPAN, function() assert(false, "checked late") end)
timer:start()]] },
	-- the frame's collection runs a script's finalizer, which may fail
	{ name = "error in a finalizer", args = "--frames 2 --no-gl %s", code = 1, out = "^finalizer fails.*\nfinish\n$", script = [[
local p = newproxy(true)
getmetatable(p).__gc = function() error("finalizer fails", 0) end
p = nil
KIVOSim.setGCStep(100000)
function onFinish() print("finish") end]] },
	-- a full collection asked for in onFinish runs though no frame follows
	{ name = "error in a finalizer forceGC runs in onFinish", args = "--frames 2 --no-gl %s", code = 1, out = "^finish\nfinalizer fails.*\n$", script = [[
function onFinish()
	local p = newproxy(true)
	getmetatable(p).__gc = function() error("finalizer fails", 0) end
	p = nil
	print("finish")
	KIVOSim.forceGC()
end]] },
	{ name = "error caught by the script", args = "--frames 2 --no-gl %s", code = 0, out = "^caught\n$", script = [[
KIVOCoroutine.new():run(function() if not pcall(error, "x") then print("caught") end end)]] },
}

for _, case in ipairs(cases) do
	local code, out = T.run(case.args or "%s", case.script)
	T.expectEqual(code, case.code, case.name .. ": exit status")
	T.expectMatch(out, case.out, case.name .. ": output")
end

-- a script that cannot be opened is named with the reason
local unreadable = os.tmpname()
local file = assert(io.open(unreadable, "w"))
file:write("print('ran')")
file:close()
os.execute("chmod 000 " .. unreadable)
-- whoever may read anything (root) opens it all the same
local readable = io.open(unreadable, "r")
if readable then readable:close() end

-- a link that leads to itself, a name past the host's limit, a packed game
os.execute("rm -f loop.lua && ln -s loop.lua loop.lua")
T.makeZip("game.zip", "[('main.lua', 'print(1)')]")
local openCases = {
	{ path = "no-such-script.lua", err = "^kivo: cannot open no%-such%-script%.lua: No such file or directory\n$" },
	{ path = unreadable, err = "^kivo: cannot open [^\n]+: Permission denied\n$", skip = readable ~= nil },
	{ path = "loop.lua", err = "^kivo: cannot open loop%.lua: Too many levels of symbolic links\n$" },
	{ path = ("x"):rep(300) .. ".lua", err = "^kivo: cannot open x+%.lua: File name too long\n$" },
	{ path = "game.zip", err = "^kivo: game%.zip is a zip archive, not a script: unpack it and run the game folder it holds %(kivo <folder>%)\n$" },
	{ path = "- <game.zip", err = "^kivo: standard input is a zip archive, not a script: unpack it and run the game folder" },
}
for _, case in ipairs(openCases) do
	if not case.skip then
		local code, out, err = T.run(case.path)
		T.expectEqual(code, 1, case.path .. ": exit status")
		T.expectEqual(out, "", case.path .. ": output")
		T.expectMatch(err, case.err, case.path .. ": message")
	end
end
os.remove(unreadable)
