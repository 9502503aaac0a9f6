-- The C library ignores SIGINT while os.execute waits for its command: a
-- Ctrl+C at a terminal reaches the command and the run alike, and ends the
-- command alone. A command that died of SIGINT hands it on to the run,
-- which then ends in order as it would have; os.execute's result stays the
-- command's wait status.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")

-- At frame 10 the script runs `command` and prints what os.execute gave.
local function script(command)
	return [[
local frames = 0
KIVOCoroutine.new():run(function()
	while true do
		frames = frames + 1
		if frames == 10 then print("command", os.execute("]] .. command .. [[")) end
		coroutine.yield()
	end
end)
KIVOApp.setListener(KIVOApp.SESSION_END, function() print("session end") end)
function onFinish() print("finish", frames) end
]]
end

local path = scratch .. "/script.lua"
local game = T.makeGame(scratch .. "/game", {})

-- The run in a process group of its own, as a terminal's foreground job;
-- with `terminal`, once the command runs, the group gets SIGINT as Ctrl+C
-- sends it. The exit status, both outputs.
local function run(target, terminal)
	os.execute(string.format("sh -c 'setsid %s --headless --no-gl --frames 40 %s >%s/out 2>%s/err & pid=$!; "
		.. "if %s; then n=0; while [ -z \"$(pgrep -P $pid)\" ] && kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; "
		.. "kill -INT -$pid; fi; "
		.. "n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; "
		.. "kill -KILL $pid 2>/dev/null; wait $pid; echo $? >%s/status'",
		T.kivo, target, scratch, scratch, terminal and "true" or "false", scratch))
	return tonumber(T.readFile(scratch .. "/status")), T.readFile(scratch .. "/out"), T.readFile(scratch .. "/err")
end

for _, case in ipairs({
	{ name = "Ctrl+C at a terminal", command = "sleep 60", terminal = true, status = 2, frames = 10 },
	{ name = "a command that died of SIGINT", command = "kill -INT $$", status = 2, frames = 10 },
	-- another end of the command is no stop request
	{ name = "a command that died of SIGTERM", command = "kill -TERM $$", status = 15, frames = 41 },
	{ name = "a command that failed", command = "exit 3", status = 768, frames = 41 },
}) do
	T.writeFile(path, script(case.command))
	T.writeFile(game .. "/main.lua", script(case.command))
	for _, target in ipairs({ { name = "script", path = path, out = "" }, { name = "game", path = game, out = "session end\n" } }) do
		local name = target.name .. ", " .. case.name
		local code, out, err = run(target.path, case.terminal)
		eq(code, 0, name .. ": exit status")
		eq(out, string.format("command\t%d\n%sfinish\t%d\n", case.status, target.out, case.frames), name .. ": output")
		eq(err, "", name .. ": standard error")
	end
end
