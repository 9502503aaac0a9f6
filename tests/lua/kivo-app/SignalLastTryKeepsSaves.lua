-- A game that catches the interrupt a first signal raises is ended by the
-- second after a last try: the session end it runs queues saves on a task
-- thread, and they land before the process ends as the signal does.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local game = T.makeGame(scratch .. "/game", { ["main.lua"] = [[
local worker = KIVOTaskThread.new()
local buffers = {}
for i = 1, 5 do
	buffers[i] = KIVODataBuffer.new()
	buffers[i]:setString(string.rep(tostring(i), 3000000))
end
KIVOApp.setListener(KIVOApp.SESSION_END, function()
	for i = 1, 5 do buffers[i]:saveAsync("]] .. scratch .. [[/saved/" .. i .. ".txt", worker, function() end) end
	print("session end")
end)
local frames = 0
KIVOCoroutine.new():run(function()
	while true do
		frames = frames + 1
		if frames == 30 then
			io.open("]] .. scratch .. [[/marker", "w"):close()
			local function spin() while true do end end
			while true do pcall(function() while true do pcall(spin) end end) end
		end
		coroutine.yield()
	end
end)
]] })

os.execute("rm -rf '" .. scratch .. "/saved'")
local code, out, err = T.signalWhen(scratch .. "/marker", "INT INT", "--headless --no-gl --frames 100000000 " .. game, scratch)
eq(code, 130, "exit status")
match(out, "^session end\n$", "output")
eq(err, "", "standard error")
for i = 1, 5 do
	eq(T.readFile(scratch .. "/saved/" .. i .. ".txt") == string.rep(tostring(i), 3000000), true, "save " .. i .. " whole")
end
