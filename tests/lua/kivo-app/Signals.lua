-- SIGINT, SIGTERM and SIGHUP in each phase of a run, the game and the
-- script alike (the table of phases is in KivoSignals.h). While the loop
-- runs, a signal ends the run in order between two frames; Lua code that
-- does not give the loop back is stopped with an "interrupted!" error, as
-- the lua interpreter stops it; code that still does not (blocked in C, or
-- a loop that catches the error after a second signal) is ended as the
-- signal ends the process, after a last try at a game's session end whose
-- Lua code no later signal stops. From the ending on (screenshot, session
-- end, onFinish, the engine's teardown, or os.exit) a signal stops no Lua
-- code: an ending that ends in time keeps its saves and its output, one that
-- does not is ended as the signal ends the process, never with status 0.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

-- The game's main.lua and the script alike. `setup` runs first; at frame
-- `at` (30) the coroutine makes `marker` and runs `running`. The session end
-- runs `sessionEnd`, onFinish `finish`, and the engine's teardown (a
-- finalizer run when the context goes) makes `teardown` and runs `teardown`.
-- By default the ending (the session end, else onFinish) makes `ending`,
-- waits for `go` with `waits`, works a while (`stuck` in its place), saves
-- what it is to the file `save` and prints it.
local function script(case)
	return [[
local S = "]] .. scratch .. [["
local function touch(name) io.open(S .. "/" .. name, "w"):close() end
local function exists(name)
	local file = io.open(S .. "/" .. name)
	if file then file:close() end
	return file ~= nil
end
]] .. (case.setup or "") .. [[

local frames = 0
KIVOCoroutine.new():run(function()
	while true do
		frames = frames + 1
		if frames == ]] .. (case.at or 30) .. [[ then
			touch("marker")
			]] .. (case.running or "") .. [[

		end
		coroutine.yield()
	end
end)
local ended = false
local function ending(what)
	if ended then return end
	ended = true
	touch("ending")
	]] .. (case.waits and "while not exists('go') do end" or "") .. [[

	]] .. (case.stuck or "local sum = 0; for i = 1, 3000000 do sum = sum + i end") .. [[

	local save = io.open(S .. "/save", "w")
	save:write(what)
	save:close()
	print(what)
end
KIVOApp.setListener(KIVOApp.SESSION_END, function()
	]] .. (case.sessionEnd or 'ending("session end")') .. [[

end)
function onFinish()
	]] .. (case.finish or 'ending("finish"); print("finish", frames >= 30)') .. [[

end
finalized = newproxy(true)
getmetatable(finalized).__gc = function()
	touch("teardown")
	]] .. (case.teardown or "") .. [[

end
]]
end

-- Lua code that does not come back: a loop, in the coroutine itself or in
-- a Lua coroutine it resumes; one that catches the error the stop raises;
-- code blocked in C (a socket's receive from a peer that sends nothing, a
-- FIFO no one writes)
local loop = "while true do end"
local inWrap = "coroutine.wrap(function() " .. loop .. " end)()"
local inResume = "print(coroutine.resume(coroutine.create(function() " .. loop .. " end)))"
local catching = "local function spin() while true do end end; while true do pcall(function() while true do pcall(spin) end end) end"
local blocked = "local socket = require 'socket'; local server = assert(socket.bind('127.0.0.1', 0)); "
	.. "local _, port = server:getsockname(); local client = assert(socket.connect('127.0.0.1', port)); "
	.. "local peer = server:accept(); client:receive()"
local fifo = scratch .. "/fifo"
local readsFifo = "print(io.open(S .. '/fifo'):read('*a'))"
-- the run holds the FIFO open for writing too, so its reads wait
local holdsFifo = "exec 3<>'" .. fifo .. "';"

-- five buffers of `size` digits, saved on a task thread to saved/1.txt ..
-- 5.txt; `bigLoad` loads big.bin on the same thread
local function buffers(size)
	return [[
local worker = KIVOTaskThread.new()
local buffers = {}
for i = 1, 5 do
	buffers[i] = KIVODataBuffer.new()
	buffers[i]:setString(string.rep(tostring(i), ]] .. size .. [[))
end
local function saveAll()
	for i = 1, 5 do buffers[i]:saveAsync(S .. "/saved/" .. i .. ".txt", worker, function() end) end
end
local big = KIVODataBuffer.new()
local function bigLoad() big:loadAsync(S .. "/big.bin", worker, function() end) end
]]
end
-- the run has big.bin open: its load runs
local loading = "ls -l /proc/$pid/fd 2>/dev/null | grep -q big.bin"
-- more than a pipe holds, so a print blocks until the reader takes it or is gone
local printsMuch = "for i = 1, 2000 do print(string.rep('x', 100)) end "

-- the run sends itself the signal, which it takes before kill returns
local function sendsItself(signal) return "os.execute('kill -" .. signal .. " $PPID')" end
local function marker(signals, touch) return { file = scratch .. "/marker", signals = signals, touch = touch } end
-- once the marker is there and the run waits in a read or a poll
local function inRead(signals)
	return { file = scratch .. "/marker", signals = signals, when = "[ -e " .. scratch .. "/marker ] && read call rest </proc/$pid/syscall "
		.. "&& case $call in 0|7|271) true;; *) false;; esac" }
end
local function at(file, signals, touch)
	return { file = scratch .. "/" .. file, signals = signals, touch = touch and scratch .. "/" .. touch }
end
local go = "go"

local cases = {
	-- running: taken between frames, the run ends as after its last frame
	{ phase = "running", name = "script, SIGTERM", steps = { marker("TERM") }, code = 0, out = "^finish\nfinish\ttrue\n$" },
	{ phase = "running", name = "game, SIGINT", game = true, steps = { marker("INT") }, code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	-- a closed terminal ends a game as SIGTERM does; ignored from the start (nohup), it goes on to its last frame
	{ phase = "running", name = "game, SIGHUP", game = true, steps = { marker("HUP") }, code = 0, out = "^session end\nfinish\ttrue\n$" },
	{ phase = "running", name = "script, SIGHUP", at = 10, frames = 40, running = sendsItself("HUP"), steps = { marker() }, code = 0, out = "^finish\nfinish\tfalse\n$" },
	{ phase = "running", name = "script, SIGHUP ignored from the start", prefix = "trap '' HUP;", at = 10, frames = 40, running = sendsItself("HUP"), steps = { marker() }, code = 0, out = "^finish\nfinish\ttrue\n$" },
	-- the grace: a loop that never yields is stopped after it, or at once by a second signal
	{ phase = "grace", name = "stuck script, SIGINT", running = loop, steps = { marker("INT") }, code = 1, out = "interrupted!.*\nfinish\ttrue\n$" },
	{ phase = "grace", name = "stuck script, two signals", running = loop, steps = { marker("INT INT") }, code = 1, out = "interrupted!.*\nfinish\ttrue\n$" },
	-- a game reports the error on standard error
	{ phase = "grace", name = "stuck game, SIGTERM", game = true, running = loop, steps = { marker("TERM") }, code = 0, out = "^session end\nfinish\ttrue\n$", err = "^[^\n]*interrupted!\nstack traceback:\n" },
	-- a Lua coroutine resumed from the running one is stopped in its turn
	{ phase = "grace", name = "stuck in coroutine.wrap", running = inWrap, steps = { marker("INT") }, code = 1, out = "interrupted!.*\nfinish\ttrue\n$" },
	{ phase = "grace", name = "stuck in coroutine.resume", running = inResume, steps = { marker("TERM") }, code = 0, out = "^false\t[^\n]*interrupted!\nfinish\nfinish\ttrue\n$" },
	-- a read of a FIFO no one writes ends at the signal, failed, and the run ends in order
	{ phase = "running", name = "script reading a FIFO, SIGTERM", fifo = true, prefix = holdsFifo, running = readsFifo, steps = { inRead("TERM") },
		code = 0, out = "^nil\tInterrupted system call\t4\nfinish\nfinish\ttrue\n$" },
	{ phase = "running", name = "game reading a FIFO, SIGINT", game = true, fifo = true, prefix = holdsFifo, running = readsFifo, steps = { inRead("INT") },
		code = 0, out = "^nil\tInterrupted system call\t4\nsession end\nfinish\ttrue\n$" },
	-- stopped: code blocked in C never hears the stop, and is ended as stock lua is by SIGTERM
	{ phase = "stopped", name = "script blocked in C, SIGTERM", running = blocked, steps = { marker("TERM") }, code = 143, out = "^$" },
	{ phase = "stopped", name = "game blocked in C, SIGINT", game = true, running = blocked, steps = { marker("INT") }, code = 130, out = "^$" },
	-- the last try: a second signal not taken in time ends the process as the
	-- signal does (128 + its number), after the session end where Lua code still runs
	{ phase = "last try", name = "game blocked in C, two signals", game = true, running = blocked, steps = { marker("TERM TERM") }, code = 143, out = "^$" },
	{ phase = "last try", name = "script blocked in C, two signals", running = blocked, steps = { marker("INT HUP") }, code = 129, out = "^$" },
	{ phase = "last try", name = "script catching the interrupt, two signals", running = catching, steps = { marker("TERM TERM") }, code = 143, out = "^$" },
	-- the bound runs on when its session end ends the run by os.exit, which
	-- then waits: a FIFO nobody reads, filled, takes no more of the byte
	-- left in its buffer to write at exit (the leak check is off: it runs
	-- before the C library's flush at exit, and takes the pipe's stream,
	-- open at os.exit, for a leak)
	{ phase = "last try", name = "game catching the interrupt, two signals, os.exit in the session end waits", game = true,
		fifo = true, prefix = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " .. holdsFifo, running = catching, steps = { marker("INT INT") }, code = 130, out = "^session end\n$",
		sessionEnd = "print('session end'); io.stdout:flush(); local f = io.open(S .. '/fifo', 'w'); "
			.. "f:write(string.rep('x', 65536)); f:flush(); f:write('y'); os.exit(0)" },
	-- its session end's saves on a task thread land before the end, and a
	-- third signal leaves its Lua code alone
	{ phase = "last try", name = "game catching the interrupt, two signals, saves", game = true, setup = buffers(3000000), saved = 3000000, running = catching,
		sessionEnd = "saveAll(); print('session end')", steps = { marker("INT INT") }, code = 130, out = "^session end\n$" },
}
-- (small saves: the steps' own turn, the file seen, the signal sent and "go"
-- made, comes out of the last try's two seconds too, and with the disk busy
-- five 3 MB saves alone took most of them)
for _, signals in ipairs({ { "INT INT", "INT", 130 }, { "HUP TERM", "TERM", 143 }, { "TERM TERM", "TERM", 143 } }) do
	cases[#cases + 1] = { phase = "last try", name = "game catching the interrupt, " .. signals[1] .. ", " .. signals[2] .. " in the session end",
		game = true, setup = buffers(3000), saved = 3000, running = catching,
		sessionEnd = "touch('lasttry'); while not exists('go') do end; saveAll(); print('session end')",
		steps = { marker(signals[1]), at("lasttry", signals[2], go) }, code = signals[3], out = "^session end\n$" }
end
for _, case in ipairs({
	-- the ending: a second signal, or the first after a run that ended by itself, leaves it its time
	{ phase = "ending", name = "game, SIGTERM twice", game = true, steps = { marker("TERM"), at("ending", "TERM", go) }, code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	{ phase = "ending", name = "game, SIGINT twice", game = true, steps = { marker("INT"), at("ending", "INT", go) }, code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	{ phase = "ending", name = "game, SIGHUP then SIGTERM", game = true, steps = { marker("HUP"), at("ending", "TERM", go) }, code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	{ phase = "ending", name = "script, SIGTERM twice", steps = { marker("TERM"), at("ending", "TERM", go) }, code = 0, out = "^finish\nfinish\ttrue\n$", save = "finish" },
	{ phase = "ending", name = "game run to its end, SIGINT", game = true, frames = 40, steps = { marker(), at("ending", "INT", go) }, code = 0, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	-- an ending that does not end is ended as the signal ends the process,
	-- keeping what the run printed
	{ phase = "ending", name = "game, an endless session end", game = true, stuck = loop, steps = { marker("TERM"), at("ending", "TERM", go) }, code = 143, out = "^$" },
	{ phase = "ending", name = "script, an endless onFinish after a print", stuck = "print('stuck') " .. loop, steps = { marker("TERM"), at("ending", "INT", go) }, code = 130, out = "^stuck\n$" },
	{ phase = "ending", name = "game run to its end, an endless session end", game = true, stuck = loop, frames = 40, steps = { marker(), at("ending", "INT", go) }, code = 130, out = "^$" },
	{ phase = "ending", name = "script run to its end, onFinish blocked in C", stuck = blocked, frames = 40, steps = { marker(), at("ending", "TERM", go) }, code = 143, out = "^$" },
	-- taken once the run ends by itself, a signal sent from the game: one
	-- more, while the ending blocks in C again and again, ends the process
	{ phase = "ending", name = "script ending blocked in C", at = 10, running = sendsItself("TERM"),
		finish = "print('finish', frames); io.stdout:flush(); while true do pcall(function() touch('blocks'); " .. blocked .. " end) end",
		steps = { at("blocks", "INT") }, code = 130, out = "^finish\t10\n$" },
	{ phase = "ending", name = "game ending blocked in C", game = true, at = 10, running = sendsItself("TERM"),
		finish = "print('finish', frames); io.stdout:flush(); while true do pcall(function() touch('blocks'); " .. blocked .. " end) end",
		steps = { at("blocks", "INT") }, code = 130, out = "^session end\nfinish\t10\n$" },
	-- a reader ended by the same Ctrl+C fails the ending's prints, which no
	-- longer end the process before its saves
	{ phase = "ending", name = "game in a pipeline, Ctrl+C", game = true, piped = true, sessionEnd = printsMuch .. "ending('session end')",
		steps = { marker("INT") }, code = 0, save = "session end" },
	{ phase = "ending", name = "script in a pipeline, Ctrl+C", piped = true, finish = printsMuch .. "ending('finish')",
		steps = { marker("INT") }, code = 0, save = "finish" },
	-- the teardown, which may wait for other threads: a signal there, or one
	-- still counting down from the ending before it
	{ phase = "teardown", name = "script run to its end, SIGTERM in a teardown blocked in C", teardown = blocked, frames = 40, steps = { marker(), at("teardown", "TERM") }, code = 143, out = "^finish\nfinish\ttrue\n$", save = "finish" },
	{ phase = "teardown", name = "game, SIGTERM twice, then a teardown blocked in C", game = true, teardown = blocked, steps = { marker("TERM"), at("ending", "TERM", go) }, code = 143, out = "^session end\nfinish\ttrue\n$", save = "session end" },
	-- a load that will be dropped is given up while it runs: the saves
	-- queued behind it land, and what the game printed is kept
	{ phase = "teardown", name = "game, SIGTERM while a load runs", game = true, big = true, setup = buffers(3000), frames = 40,
		finish = "bigLoad(); saveAll(); while not exists('go') do end; print('finish')",
		steps = { { when = loading, signals = "TERM", touch = scratch .. "/go" } }, code = 0, out = "^session end\nfinish\n$", saved = 3000 },
	-- a synchronous load gives up at the stop the signal asks (or ends first),
	-- and the run ends in order
	{ phase = "grace", name = "game, SIGTERM during a synchronous load", game = true, big = true, setup = buffers(3000),
		running = "print('loaded', big:load(S .. '/big.bin'))", steps = { { when = loading, signals = "TERM" } },
		code = 0, out = "session end\nfinish\ttrue\n$", err = "^", save = "session end" },
	-- os.exit ends the run there: a signal while it waits for a load is a
	-- second one, and the load is given up; a reader gone fails its last writes
	{ phase = "teardown", name = "script, os.exit while a load runs", big = true, setup = buffers(3000),
		running = "bigLoad(); saveAll(); while not exists('go') do end; io.stdout:setvbuf('no'); print('bye'); os.exit(3)",
		steps = { { when = loading, touch = scratch .. "/go" }, { line = "bye", signals = "TERM" } }, code = 3, out = "^bye\n$", saved = 3000 },
	{ phase = "teardown", name = "script in a pipeline, os.exit", piped = true,
		running = "while not exists('go') do end; print('bye'); os.exit(3)",
		steps = { { file = scratch .. "/marker", endsReader = true, touch = scratch .. "/go" } }, code = 3 },
}) do
	cases[#cases + 1] = case
end

local path = scratch .. "/script.lua"
local game = T.makeGame(scratch .. "/game", {})
for _, case in ipairs(cases) do
	local name = case.phase .. ": " .. case.name
	case.waits = case.steps[2] and case.steps[2].touch ~= nil
	local text = script(case)
	T.writeFile(path, text)
	T.writeFile(game .. "/main.lua", text)
	for _, file in ipairs({ "marker", "ending", "go", "save", "teardown", "lasttry", "blocks" }) do
		os.remove(scratch .. "/" .. file)
	end
	os.execute("rm -rf '" .. scratch .. "/saved' '" .. fifo .. "' '" .. scratch .. "/big.bin'")
	if case.fifo then os.execute("mkfifo '" .. fifo .. "'") end
	-- sparse: it takes no room, but reading it takes a while
	if case.big then os.execute("truncate -s 1G '" .. scratch .. "/big.bin'") end
	local frames = case.frames and string.format("--headless --no-gl --frames %d ", case.frames)
		or "--headless --no-gl --frames 100000000 "
	-- AddressSanitizer marks a gigabyte freed byte by byte: seconds under load
	-- that the time a signal leaves would not hold
	local prefix = case.big and "ASAN_OPTIONS=\"$ASAN_OPTIONS:poison_heap=0\"" or case.prefix
	local code, out, err = T.signalSteps(case.steps, frames .. (case.game and game or path), scratch,
		{ prefix = prefix, piped = case.piped })
	eq(code, case.code, name .. ": exit status (standard error: " .. tostring(err) .. ")")
	if case.out then match(out, case.out, name .. ": output") end
	if case.err then match(err, case.err, name .. ": standard error") else eq(err, "", name .. ": standard error") end
	if case.save then eq(T.readFile(scratch .. "/save"), case.save, name .. ": the save") end
	if case.saved then
		for i = 1, 5 do
			eq(T.readFile(scratch .. "/saved/" .. i .. ".txt") == string.rep(tostring(i), case.saved), true, name .. ": save " .. i .. " whole")
		end
	end
end
os.execute("rm -f '" .. scratch .. "/big.bin'")
