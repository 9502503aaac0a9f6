-- A plain run offers scripts the curl back end alone; --platform-url adds
-- the platform back end, whose transfers report between the frames the
-- runner steps, never inside the call that started them.
local T = require "KivoScriptTest"

local code, out = T.run("%s", "print(KIVOHttpTaskCurl ~= nil, KIVOHttpTaskNSURL ~= nil)")
T.expectEqual(code, 0, "plain run: exit status")
T.expectEqual(out, "true\tfalse\n", "plain run: back ends")

-- no network needed: a text that is no URL fails like any transfer
local script = [[
local t = KIVOHttpTaskNSURL.new()
t:setCallback(function(task, code) calls = (calls or 0) + 1; got = code end)
t:setUrl("not a url")
t:performAsync()
print("started", calls)
function onFinish() print("finished", calls, got, t:isBusy()) end
]]
code, out = T.run("--platform-url --frames 2 --no-gl %s", script)
T.expectEqual(code, 0, "platform run: exit status")
T.expectMatch(out, "^started\tnil\nError: bad URL [^\n]*\nfinished\t1\t0\tfalse\n$", "platform run: output")

-- without frames nobody runs the queue: still in flight at the end, and the
-- context goes without trouble
code, out = T.run("--platform-url --no-gl %s", script)
T.expectEqual(code, 0, "no frames: exit status")
T.expectMatch(out, "^started\tnil\nfinished\tnil\tnil\ttrue\n$", "no frames: output")

code, out = T.run("--help")
T.expectMatch(out, "\n  %-%-platform%-url\n", "help")
