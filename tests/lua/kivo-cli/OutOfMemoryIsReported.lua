-- Running out of memory outside a pcall is reported as any other error: the
-- message is written where script errors go and the run fails as it would.
-- The sanitizer's allocator is capped, so that one string doubled past the
-- cap fails at once; a runner built without it cannot be capped that way.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local capped = (os.getenv("ASAN_OPTIONS") or "") .. ":allocator_may_return_null=1:max_allocation_size_mb=64"
local flags = io.popen("ASAN_OPTIONS=help=1 '" .. T.kivo .. "' --version 2>&1"):read("*a")
if not flags:find("max_allocation_size_mb", 1, true) then
	print("skipped: the runner has no allocator to cap")
	return
end

-- 256 MB by the end, each doubling one block of twice the size
local exhaust = "local block = ('x'):rep(2 ^ 20) for _ = 1, 8 do block = block .. block end print('survived')"

local function run(arguments)
	local out, err = os.tmpname(), os.tmpname()
	local status = os.execute(string.format("ASAN_OPTIONS='%s' '%s' %s >%s 2>%s", capped, T.kivo, arguments, out, err))
	local texts = { T.readFile(out), T.readFile(err) }
	os.remove(out)
	os.remove(err)
	-- without the sanitizer's own word on the refused block
	return math.floor(status / 256), texts[1], (texts[2]:gsub("==%d+==WARNING[^\n]*\n", ""))
end

local scratch = io.popen("pwd"):read("*l")
local script = scratch .. "/exhaust.lua"
local timed = "local timer = KIVOTimer.new() timer:setSpan(0.05) "
	.. "timer:setListener(KIVOTimer.EVENT_TIMER_END_SPAN, function() " .. exhaust .. " end) timer:start()"
-- a finalizer that runs out, run by the frame's collection step or by the
-- full collection KIVOSim.forceGC asks for
local function finalized(collect)
	return "local p = newproxy(true) getmetatable(p).__gc = function() " .. exhaust .. " end p = nil "
		.. collect .. " function onFinish() print('finish') end"
end
local cases = {
	{ name = "a script's main chunk", script = "print('start') " .. exhaust, args = "%s", code = 1,
	  out = "^start\nnot enough memory\n$" },
	{ name = "a script's timer callback", script = timed, args = "--frames 2 --step 0.1 --no-gl %s", code = 1,
	  out = "^not enough memory\n$" },
	{ name = "a game's main.lua", main = "print('start') " .. exhaust, code = 1, out = "^start\n$",
	  err = "^not enough memory\n" },
	-- a game goes on after an error in a frame
	{ name = "a game's timer callback", main = timed, code = 0, out = "^$", err = "^not enough memory\n" },
	{ name = "a script's finalizer in a collection step", script = finalized("KIVOSim.setGCStep(100000)"),
	  args = "--frames 2 --step 0.1 --no-gl %s", code = 1, out = "^not enough memory\nfinish\n$" },
	{ name = "a game's finalizer in a full collection", main = finalized("KIVOSim.forceGC()"), code = 0,
	  out = "^finish\n$", err = "^not enough memory\n" },
}
for _, case in ipairs(cases) do
	local arguments
	if case.main then
		arguments = "--headless --frames 3 --step 0.1 " .. T.makeGame(scratch .. "/game", { ["main.lua"] = case.main })
	else
		T.writeFile(script, case.script)
		arguments = string.format(case.args, script)
	end
	local code, out, err = run(arguments)
	eq(code, case.code, case.name .. ": exit status")
	match(out, case.out, case.name .. ": standard output")
	if case.err then match(err, case.err, case.name .. ": standard error") end
end
os.remove(script)
