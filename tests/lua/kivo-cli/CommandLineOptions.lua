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
}

for _, case in ipairs(cases) do
	local code, out, err = T.run(case.args, "print('ran')")
	T.expectEqual(code, case.code, "kivo " .. case.args .. ": exit status")
	T.expectMatch(out, case.out, "kivo " .. case.args .. ": output")
	T.expectMatch(err, case.err, "kivo " .. case.args .. ": error output")
end
