-- The runner exits 0 when the script ran, 1 when it could not be loaded or
-- raised an error, and with the script's own code through os.exit.
local T = require "KivoScriptTest"

local cases = {
	{ name = "clean run", script = "print('ran')", code = 0, out = "^ran\n$" },
	{ name = "os.exit code", script = "print('before') os.exit(3) print('after')", code = 3, out = "^before\n$" },
	{ name = "os.exit zero", script = "os.exit(0)", code = 0, out = "^$" },
	{ name = "run-time error", script = "local function f() error('boom') end f()", code = 1, out = "boom" },
	{ name = "error after output", script = "print('half') error('late')", code = 1, out = "^half\n.*late" },
	-- a load error is one "-- " line and nothing runs
	{ name = "syntax error", script = "print('ran')\nlocal = 1", code = 1, out = "^%-%- [^\n]*\n$" },
}

for _, case in ipairs(cases) do
	local code, out = T.run("%s", case.script)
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

local openCases = {
	{ path = "no-such-script.lua", err = "^kivo: cannot open no%-such%-script%.lua: No such file or directory\n$" },
	{ path = unreadable, err = "^kivo: cannot open [^\n]+: Permission denied\n$", skip = readable ~= nil },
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
