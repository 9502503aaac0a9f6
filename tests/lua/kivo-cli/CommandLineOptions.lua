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
	{ args = "--frames x %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number of frames, not 'x'\n" },
	{ args = "--frames -1 %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number" },
	{ args = "--frames 4294967296 %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number" },
	{ args = "--step 0 %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds above 0, not '0'\n" },
	{ args = "--step nan %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds" },
	{ args = "--step 1s %s", code = 2, out = "^$", err = "^kivo: option '%-%-step' needs a number of seconds" },
	-- a value may also follow an equals sign
	{ args = "--frames=2 --step=0.5 --size=10x10 %s", code = 0, out = "^ran\n$", err = "^$" },
	{ args = "--screenshot=", code = 2, out = "^$", err = "^kivo: option '%-%-screenshot' needs a file name, not ''\n" },
	{ args = "--frames=x %s", code = 2, out = "^$", err = "^kivo: option '%-%-frames' needs a whole number of frames, not 'x'\n" },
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

-- a script from standard input: its arguments, its chunk name and its first "#" line
local code, out = T.run("- one two <%s", "#!/usr/bin/env kivo\nprint(arg[0], arg[1], arg[2], arg[-1])\nerror('here')")
T.expectEqual(code, 1, "standard input: an error fails the run")
T.expectMatch(out, "^%-\tone\ttwo\t[^\n]*kivo\nstdin:3: here\n", "standard input: arg and the chunk name")
