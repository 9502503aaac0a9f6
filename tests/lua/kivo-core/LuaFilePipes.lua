-- Named pipes opened by scripts: io.open meets a writer that holds one, as
-- in stock Lua, and never waits for one that is not there. Each script runs
-- in a runner held to a minute, since a pipe can wait for ever.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")
os.execute("cd '" .. scratch .. "' && rm -f pipe lonely ready done && mkfifo pipe lonely")

-- a writer holding the pipe (both ends, so its own open waits for nobody)
-- with two lines in it, until the reader is done
os.execute("cd '" .. scratch .. "' && (exec 3<>pipe; printf 'hello\\nworld\\n' >&3; touch ready; "
	.. "while [ ! -e done ]; do sleep 0.05; done) >/dev/null 2>&1 &")
local status, out, err = T.runWithin(60, 1024, "%s", [[
	while not io.open("ready") do os.execute("sleep 0.05") end
	local f = assert(io.open("pipe"))
	print(f:read("*l"), f:read("*l"))
	f:close()
	assert(io.open("done", "w")):close()
]])
io.open(scratch .. "/done", "w"):close()
eq(status, 0, "reading a pipe with a writer: the exit status (" .. err .. ")")
eq(out, "hello\tworld\n", "what the writer sent")

-- no writer: the open does not wait and the read finds the end; no reader:
-- writing is refused
status, out, err = T.runWithin(60, 1024, "%s", [[
	local f = assert(io.open("lonely"))
	print(f:read("*a") == "", f:read("*l"))
	f:close()
	print(io.open("lonely", "w"))
]])
eq(status, 0, "a pipe alone: the exit status (" .. err .. ")")
eq(out, "true\tnil\nnil\tlonely: No such device or address\t6\n", "what a pipe alone gives")
