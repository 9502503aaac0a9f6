-- --help and --version print to standard output and exit 0; a bad command
-- line says what is wrong on standard error and exits 2.
local T = require "KivoScriptTest"

local cases = {
	{ args = "--help", code = 0, out = "^usage: [^\n]+ %[options%] script%.lua %[args%.%.%.%]\n", err = "^$" },
	{ args = "-h", code = 0, out = "^usage: ", err = "^$" },
	{ args = "--version", code = 0, out = "^kivo %d+%.%d+%.%d+ %(Lua 5%.1[%.%d]*%)\n$", err = "^$" },
	{ args = "-v", code = 0, out = "^kivo ", err = "^$" },
	-- options end at the script: later ones are the script's own
	{ args = "--version %s --help", code = 0, out = "^kivo ", err = "^$" },
	{ args = "--bogus %s", code = 2, out = "^$", err = "^kivo: unrecognized option '%-%-bogus'\n" },
	{ args = "", code = 2, out = "^$", err = "^kivo: no script given\n" },
	{ args = "--", code = 2, out = "^$", err = "^kivo: no script given\n" },
	{ args = "%s --version", code = 0, out = "^ran\n$", err = "^$" },
	{ args = "--help", code = 0, out = "\n  %-%-frames N ", err = "^$" },
	{ args = "--help", code = 0, out = "\n  %-%-step S ", err = "^$" },
	-- options with a value: the value is checked before anything runs
	{ args = "--frames 2 --step 0.5 %s", code = 0, out = "^ran\n$", err = "^$" },
	{ args = "--frames", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a value\n" },
	{ args = "--frames x %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number of frames from 0 to 4294967295, not 'x'\n" },
	{ args = "--frames -1 %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number" },
	{ args = "--frames 4294967296 %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number of frames from 0 to 4294967295, not '4294967296'\n" },
	{ args = "--frames 4294967295 --help", code = 0, out = "^usage: ", err = "^$" },
	{ args = "--step 0 %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds from 1e%-300 to 3%.4e38, not '0'\n" },
	{ args = "--step 1e-310 %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds from 1e%-300 to 3%.4e38, not '1e%-310'\n" },
	{ args = "--frames 1 --step 1e-300 %s", code = 0, out = "^ran\n$", err = "^$" },
	{ args = "--step nan %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds" },
	{ args = "--step 1s %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds" },
	-- past a float's range the clock would not stay finite
	{ args = "--step 1e308 %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds from 1e%-300 to 3%.4e38, not '1e308'\n" },
	{ args = "--touch 1:1:1e39:0:1 %s", code = 2, out = "^$", err = "^kivo: option '%-%-touch' needs FRAME:ID:X:Y:DOWN, FRAME from 1, X and Y from %-3%.4e38 to 3%.4e38, DOWN 1 or 0, not '1:1:1e39:0:1'\n" },
	-- numbers below a double's full precision are within the range stated
	{ args = "--frames 1 --touch 1:1:5e-324:1e-310:1 --wheel 1:5e-324 --wheel 1:-1e-310 %s", code = 0, out = "^ran\n$", err = "^$" },
	{ args = "--wheel 1:-1e39 %s", code = 2, out = "^$", err = "^kivo: option '%-%-wheel' needs FRAME:DELTA, FRAME from 1, DELTA a number from %-3%.4e38 to 3%.4e38, not '1:%-1e39'\n" },
	-- what the host echoes of a command line is escaped: a terminal obeys ESC and U+009B
	{ args = "--frames '2\27[2J\194\155J' %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number of frames from 0 to 4294967295, not '2\\u001b%[2J\\u009bJ'\n" },
	{ args = "'--bo\27gus\n' %s", code = 2, out = "^$", err = "^kivo: unrecognized option '%-%-bo\\u001bgus\\n'\n" },
	{ args = "'nowhere\27[31m.lua'", code = 1, out = "^$", err = "^kivo: cannot open nowhere\\u001b%[31m%.lua: No such file or directory\n$" },
	{ args = "--frames 2 --step 3.4e38 %s", code = 0, out = "^ran\n$", err = "^$" },
	-- a value may also follow an equals sign
	{ args = "--frames=2 --step=0.5 --size=10x10 %s", code = 0, out = "^ran\n$", err = "^$" },
	{ args = "--screenshot=", code = 2, out = "^$", err = "^kivo: option '%-%-screenshot' needs a file name, not ''\n" },
	{ args = "--frames=x %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number of frames from 0 to 4294967295, not 'x'\n" },
	{ args = "--headless=1 %s", code = 2, out = "^$", err = "^kivo: unrecognized option '%-%-headless'\n" },
	-- "-" reads the script from standard input, as lua does
	{ args = "- a b <%s", code = 0, out = "^ran\n$", err = "^$" },
}

for _, case in ipairs(cases) do
	local code, out, err = T.run(case.args, "print('ran')")
	T.expectEqual(code, case.code, "kivo " .. case.args .. ": exit status")
	T.expectMatch(out, case.out, "kivo " .. case.args .. ": output")
	T.expectMatch(err, case.err, "kivo " .. case.args .. ": error output")
end

-- input for a frame the run does not reach is dropped, each one said; a
-- game without --frames reaches every frame
local late = "--frames 2 --touch 3:1:0:0:1 --key 2:97:1 --pointer 5:1:1 --button 4:left:1 --wheel 3:1 "
	.. "--location-fix 9:1:2:3:4 "
local code, out, err = T.run(late .. "%s", "print('ran')")
T.expectEqual(code, 0, "late input: exit status")
T.expectEqual(out, "ran\n", "late input: output")
T.expectEqual(err, "kivo: --touch for frame 3 is dropped: the run ends after frame 2\n"
	.. "kivo: --pointer for frame 5 is dropped: the run ends after frame 2\n"
	.. "kivo: --button for frame 4 is dropped: the run ends after frame 2\n"
	.. "kivo: --wheel for frame 3 is dropped: the run ends after frame 2\n"
	.. "kivo: --location-fix for frame 9 is dropped: the run ends after frame 2\n", "late input: the warnings")
code, out, err = T.run("--touch 1:1:0:0:1 %s", "print('ran')")
T.expectEqual(err, "kivo: --touch for frame 1 is dropped: the run ends after frame 0\n", "input for a run of no frames")
local scratch = io.popen("pwd"):read("*l")
local game = T.makeGame(scratch .. "/late-game", { ["main.lua"] = "print('ran') os.exit(0)" })
code, out, err = T.run("--headless --no-gl --touch 9:1:0:0:1 " .. game)
T.expectEqual(err, "", "a game without --frames: no warning")
code, out, err = T.run("--headless --no-gl --frames 1 --touch 9:1:0:0:1 " .. game)
T.expectEqual(err, "kivo: --touch for frame 9 is dropped: the run ends after frame 1\n", "a game with --frames: the warning")

-- a script from standard input: its arguments, its chunk name and its first "#" line
code, out = T.run("- one two <%s", "#!/usr/bin/env kivo\nprint(arg[0], arg[1], arg[2], arg[-1])\nerror('here')")
T.expectEqual(code, 1, "standard input: an error fails the run")
T.expectMatch(out, "^%-\tone\ttwo\t[^\n]*kivo\nstdin:3: here\n", "standard input: arg and the chunk name")
