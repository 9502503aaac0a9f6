-- Commands a script runs (os.execute, io.popen) start as a shell starts
-- them, and hear the run's signals. The C library ignores SIGINT while
-- os.execute waits for its command, as the run does for a terminal's: a
-- Ctrl+C reaches the command and the run alike, and ends the command alone.
-- A command that died of SIGINT hands it on to the run, which then ends in
-- order as it would have; os.execute's result stays the command's wait
-- status. A signal sent to the run alone reaches the commands it waits for
-- too, so that the run ends in order rather than be ended by the signal.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")

-- At frame 10 the script runs `frame` (by default `command` through
-- os.execute, printing what it gave); onFinish runs `finish` first.
local function script(case)
	return [[
local frames = 0
KIVOCoroutine.new():run(function()
	while true do
		frames = frames + 1
		if frames == 10 then ]] .. (case.frame or 'print("command", os.execute("' .. case.command .. '"))') .. [[ end
		coroutine.yield()
	end
end)
KIVOApp.setListener(KIVOApp.SESSION_END, function() print("session end") end)
function onFinish() ]] .. (case.finish or "") .. [[ print("finish", frames) end
]]
end

local path = scratch .. "/script.lua"
local game = T.makeGame(scratch .. "/game", {})

-- The run in a process group of its own, as a terminal's foreground job
-- (but with no terminal: started in the background, with SIGINT and
-- SIGQUIT ignored). Once the command runs, `signal` is sent: "-INT -$pid"
-- to the group as Ctrl+C sends it, "-TERM $pid" to the run alone. The exit
-- status, both outputs.
local function run(target, signal)
	os.execute(string.format("sh -c '%s"
		.. "if %s; then n=0; while [ -z \"$(pgrep -P $pid)\" ] && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; "
		.. "kill %s; fi; %s'",
		T.startShell("--headless --no-gl --frames 40 " .. target, scratch, { prefix = "setsid" }),
		signal and "true" or "false", signal or "", T.endShell(scratch)))
	return tonumber(T.readFile(scratch .. "/status")), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err")
end

-- The run as the foreground job of a terminal of its own, which its
-- commands share; once one runs, a Ctrl+C typed at the terminal. The exit
-- status, both outputs.
local atTerminal = scratch .. "/at-terminal.py"
T.writeFile(atTerminal, [[
import os, pty, sys, time
out, err, command = sys.argv[1], sys.argv[2], sys.argv[3:]
pid, terminal = pty.fork()
if pid == 0:
    os.dup2(os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 1)
    os.dup2(os.open(err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 2)
    os.execv(command[0], command)
def alive():
    return os.waitpid(pid, os.WNOHANG) == (0, 0)
def child():
    return os.popen("pgrep -P %d" % pid).read().strip()
for turn in range(1200):
    if child() or not alive(): break
    time.sleep(0.05)
os.write(terminal, b"\x03")
for turn in range(1200):
    done, status = os.waitpid(pid, os.WNOHANG)
    if done: break
    time.sleep(0.05)
else:
    os.kill(pid, 9)
    done, status = os.waitpid(pid, 0)
print(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
]])
local function runAtTerminal(target)
	os.remove(scratch .. "/out")
	os.remove(scratch .. "/err")
	local status = io.popen(string.format("python3 %s %s/out %s/err %s --headless --no-gl --frames 40 %s", atTerminal, scratch, scratch,
		T.kivo, target)):read("*a")
	return tonumber(status), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err")
end

local toGroup, toRun = "-INT -$pid", "-TERM $pid"
-- a pipeline whose reader leaves early: each writer ends by SIGPIPE, quietly
local pipelines = "while :; do echo x; done | head -n 1 >/dev/null; seq 1 1000000 | head -n 1 >/dev/null; yes | head -n 1 >/dev/null"
-- what a command finds of the standard signals: none blocked, and only
-- SIGQUIT ignored, as the run was started (the C library's spawn leaves
-- its own two ignored, as under stock Lua)
local signalState = "io.write(io.popen([=[grep -E '^Sig(Blk|Ign)' /proc/self/status | "
	.. "while read name mask; do echo $name $((0x$mask & 0x7fffffff)); done]=]):read('*a')) "
local startState = "SigBlk: 0\nSigIgn: 4\n"
for _, case in ipairs({
	{ name = "Ctrl+C at a terminal", command = "sleep 60", signal = toGroup, status = 2, frames = 10 },
	{ name = "a command that died of SIGINT", command = "kill -INT $$", status = 2, frames = 10 },
	-- another end of the command is no stop request
	{ name = "a command that died of SIGTERM", command = "kill -TERM $$", status = 15, frames = 41 },
	{ name = "a command that failed", command = "exit 3", status = 768, frames = 41 },
	-- a Ctrl+C typed at the terminal reaches the command too, which the run follows
	{ name = "Ctrl+C typed at the terminal", command = "sleep 60", terminal = true, status = 2, frames = 10 },
	{ name = "Ctrl+C typed at the terminal, a command that traps it", command = "trap 'exit 7' INT; sleep 60", terminal = true,
		status = 1792, frames = 41 },
	-- the run's own signal ends the command it waits for (its shell and
	-- what that started), and the run ends in order
	{ name = "SIGTERM to the run alone", command = "sleep 60; sleep 60", signal = toRun, status = 15, frames = 10 },
	{ name = "SIGINT to the run alone", command = "sleep 60; sleep 60", signal = "-INT $pid", status = 2, frames = 10 },
	-- a pipe's read ends with the command, or sooner, a signal having ended its wait
	{ name = "SIGTERM to the run reading a command", signal = toRun, frames = 10,
		frame = 'local p = io.popen("sleep 60; echo late"); print("read", p:read("*a") == "late\\n"); print("close", p:close())',
		out = "read\tfalse\nclose\ttrue\n" },
	-- from the ending on the run ignores SIGPIPE; its commands do not
	{ name = "pipelines in the ending", frame = "", out = "", frames = 41, finish = 'print("commands", os.execute("' .. pipelines .. '")) '
		.. 'print(io.popen("' .. pipelines .. '; echo read"):read("*l")) ' .. signalState,
		ending = "commands\t0\nread\n" .. startState },
}) do
	T.writeFile(path, script(case))
	T.writeFile(game .. "/main.lua", script(case))
	for _, target in ipairs({ { name = "script", path = path, out = "" }, { name = "game", path = game, out = "session end\n" } }) do
		local name = target.name .. ", " .. case.name
		local code, out, err
		if case.terminal then code, out, err = runAtTerminal(target.path) else code, out, err = run(target.path, case.signal) end
		eq(code, 0, name .. ": exit status")
		eq(out, string.format("%s%s%sfinish\t%d\n", case.out or string.format("command\t%d\n", case.status), target.out,
			case.ending or "", case.frames), name .. ": output")
		eq(err, "", name .. ": standard error")
	end
end
