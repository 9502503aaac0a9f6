-- A game's script errors are reported on standard error, apart from what the
-- game prints: in main.lua, in its frames, and when it fails to load. An
-- error value without text is named by its type; nil, as lua has it, by
-- nothing but the trace.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local cases = {
	{ name = "a message", main = "error('broken game')", code = 1,
	  err = "^main%.lua:2: broken game\nstack traceback:\n.*main%.lua:2 in main chunk\n$" },
	{ name = "a table", main = "error({})", code = 1, err = "^%(error object is a table value%)\nstack traceback:\n" },
	{ name = "a boolean", main = "error(true)", code = 1, err = "^%(error object is a boolean value%)\nstack traceback:\n" },
	{ name = "nil", main = "error()", code = 1, err = "^stack traceback:\n" },
	{ name = "a number", main = "error(7, 0)", code = 1, err = "^7\nstack traceback:\n" },
	{ name = "a syntax error", main = "local = 1", code = 1, out = "", err = "^%-%- main%.lua:2: [^\n]+\n$" },
	-- the game goes on after an error in a frame
	{ name = "an error in a frame", code = 0, err = "^main%.lua:2: frame 2 fails\nstack traceback:\n",
	  main = "KIVOCoroutine.new():run(function() coroutine.yield() error('frame 2 fails') end)" },
}
for _, case in ipairs(cases) do
	local game = T.makeGame(scratch .. "/game", { ["main.lua"] = "print('start')\n" .. case.main .. "\n" })
	local code, out, err = T.run("--headless --frames 3 " .. game)
	eq(code, case.code, case.name .. ": exit status")
	eq(out, case.out or "start\n", case.name .. ": standard output")
	match(err, case.err, case.name .. ": standard error")
end

-- a game that failed to start has no screenshot, as a run that rendered no frame
local game = T.makeGame(scratch .. "/game", { ["main.lua"] = "error('broken game')\n" })
local shot = scratch .. "/shot.png"
os.remove(shot)
local code, _, err = T.run("--headless --frames 2 --screenshot " .. shot .. " " .. game)
eq(code, 1, "a failing main.lua with a screenshot: exit status")
match(err, "\nkivo: main%.lua failed, so no screenshot was written to [^\n]*shot%.png\n$", "the reason")
eq(T.readFile(shot), nil, "no screenshot")
