-- Files and pipes a script drops without closing them never make an open
-- fail for want of descriptors, as in stock Lua: the run collects them and
-- tries again. Each script runs in a runner of its own with few
-- descriptors, so the limit is reached in a few hundred opens.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local scratch = io.popen("pwd"):read("*l")
T.writeFile(scratch .. "/chunk.lua", "return 42")

-- what opens one file or pipe for a script, dropped or kept by the caller
local opens = {
	{ "io.open", "io.open('chunk.lua')" },
	{ "io.popen", "io.popen('true')" },
	{ "io.lines", "io.lines('chunk.lua')" },
	{ "io.input", "io.input('chunk.lua')" },
	{ "loadfile", "loadfile('chunk.lua')" },
}
for _, case in ipairs(opens) do
	local name, open = unpack(case)
	-- 100 dropped at once and each open answered, then the descriptors
	-- all kept (the last open fails as stock's does) and dropped: the next
	-- open is answered again. The run ends with descriptors to spare: a
	-- sanitizer needs some of its own at the end.
	local status, out, err = T.runIn(scratch, "%s", string.format([[
		local failed, kept = 0, {}
		for i = 1, 100 do if not %s then failed = failed + 1 end end
		print(failed)
		while #kept < 1000 do
			local f, message = io.open("chunk.lua")
			if not f then print(message) break end
			kept[#kept + 1] = f
		end
		kept = nil
		print(%s ~= nil)
	]], open, open), "ulimit -n 32 && timeout -s KILL 60")
	eq(status, 0, name .. ": the exit status")
	eq(out, "0\nchunk.lua: Too many open files\ntrue\n", name .. ": what the run printed")
	eq(err, "", name .. ": what the run said")
end
