-- A save still pending when the run ends is run before the process ends;
-- one that fails then (here past a file size limit, failing as a full disk
-- fails a write) says which file and why and fails the run, however the run
-- ends, while the save beside it lands. An exit status the script chose
-- other than success stays.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local here = io.popen("pwd"):read("*l")
local saves = [[
local worker = KIVOTaskThread.new()
local function save(name, size)
	local buffer = KIVODataBuffer.new()
	buffer:setString(string.rep("x", size))
	buffer:saveAsync("]] .. here .. [[/" .. name, worker, function() end)
end
local function saveBoth()
	save("big.txt", 65536)
	save("small.txt", 100)
end
]]
local game = T.makeGame(here .. "/game", {})
local script = here .. "/script.lua"
for _, case in ipairs({
	{ name = "a script run to its end, onFinish", code = 1, text = "function onFinish() saveBoth() end" },
	{ name = "a game run to its end, the session end", game = true, code = 1,
		text = "KIVOApp.setListener(KIVOApp.SESSION_END, saveBoth)" },
	{ name = "os.exit()", code = 1, text = "saveBoth() os.exit()" },
	{ name = "a game's os.exit(0)", game = true, code = 1, text = "saveBoth() os.exit(0)" },
	{ name = "os.exit(3)", code = 3, text = "saveBoth() os.exit(3)" },
}) do
	for _, file in ipairs({ "big.txt", "small.txt", "out", "err", "status" }) do os.remove(here .. "/" .. file) end
	T.writeFile(case.game and game .. "/main.lua" or script, saves .. case.text)
	-- the limit in blocks of 512 or 1024 bytes; the run's own output stays below it
	os.execute(string.format("sh -c \"trap '' XFSZ; ulimit -f 8; '%s' --headless --no-gl --frames 3 '%s' >'%s/out' 2>'%s/err'; echo \\$? >'%s/status'\"",
		T.kivo, case.game and game or script, here, here, here))
	eq(tonumber(T.readFile(here .. "/status")), case.code, case.name .. ": exit status")
	eq(T.readFile(here .. "/err"), "KIVODataBuffer: could not save " .. here .. "/big.txt: File too large\n", case.name .. ": standard error")
	eq(T.readFile(here .. "/small.txt"), string.rep("x", 100), case.name .. ": the save beside it")
	eq(T.readFile(here .. "/big.txt"), nil, case.name .. ": no part of the failed save")
end
