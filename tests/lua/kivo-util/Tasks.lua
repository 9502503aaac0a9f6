-- Background loads and saves: callbacks run during a later simulation update,
-- in submission order, on the main thread; failures reach the callback.
-- Dropping the task thread and collecting it waits for its tasks, so each
-- run below knows its tasks are finished before the first update.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local code, out, err = T.run("--frames 1 %s", [[
local compressed = KIVODataBuffer.deflate(string.rep("abc", 100), 9)
local source = KIVODataBuffer.new()
source:setString(compressed)
assert(source:save("plain.gz"))
source:setString("hello")

local worker = KIVOTaskThread.new()
local function report(name)
	return function(buffer, ok) print(name, ok, buffer:getSize()) end
end
source:saveAsync("saved/deep/out.txt", worker, report("save"))
local task = KIVODataBuffer.new():loadAsync("saved/deep/out.txt", worker, report("load"))
assert(type(task) == "userdata")
KIVODataBuffer.new():loadAsync("missing.txt", worker, report("missing"))
local gz = KIVODataBuffer.new()
gz:loadAsync("plain.gz", worker, function(buffer, ok) print("gz", ok, buffer:getString() == string.rep("abc", 100)) end,
	KIVODataBuffer.INFLATE_ON_EXT, false)
local txt = KIVODataBuffer.new()
txt:loadAsync("saved/deep/out.txt", worker, function(buffer, ok) print("txt", ok, buffer:getString()) end,
	KIVODataBuffer.INFLATE_ON_EXT, true)
KIVODataBuffer.new():loadAsync("saved/deep/out.txt", worker, function() error("callback failed") end)
KIVODataBuffer.new():loadAsync("saved", worker, report("folder"))
KIVODataBuffer.new():saveAsync("saved/deep/out.txt/nested", worker, report("save under a file"))
KIVODataBuffer.new():loadAsync("saved/deep/out.txt", worker, nil)
-- nothing is delivered before the next update
print("script end")
task, worker = nil, nil
collectgarbage()
collectgarbage()
function onFinish() print("finish") end
]])
eq(code, 0, "exit status")
T.expectMatch(out, "callback failed", "a failing callback is reported")
-- the report of the failing callback sits between the deliveries
local delivered = {}
for line in out:gmatch("[^\n]+") do
	if not line:find("callback failed") and not line:find("^stack traceback") and not line:find("^\t") then
		delivered[#delivered + 1] = line .. "\n"
	end
end
eq(table.concat(delivered), "script end\n" ..
	"save\ttrue\t5\n" ..
	"load\ttrue\t5\n" ..
	"missing\tfalse\t0\n" ..
	"gz\ttrue\ttrue\n" ..
	"txt\ttrue\thello\n" ..
	"folder\tfalse\t0\n" ..
	"save under a file\tfalse\t0\n" ..
	"finish\n", "deliveries in order")

-- a plain queue is never served; the thread is not needed for misuse checks
code, out = T.run("--frames 2 %s", [[
local queue = KIVOTaskQueue.new()
KIVODataBuffer.new():loadAsync("x", queue, function() print("ran") end)
print("results", select("#", KIVODataBuffer.new():loadAsync("x", 5, print)),
	select("#", KIVODataBuffer.new():saveAsync("x", KIVODataBuffer.new(), print)))
]])
eq(code, 0, "plain queue: exit status")
T.expectMatch(out, "\nresults\t0\t0\n$", "plain queue: non-queues give nothing")
eq(out:find("ran"), nil, "plain queue: never delivered")

-- a relative name is taken as the working directory stood at the call
code, out = T.run("--frames 1 %s", [[
KIVOFileSystem.affirmPath("elsewhere")
local worker = KIVOTaskThread.new()
local b = KIVODataBuffer.new()
b:setString("here")
b:saveAsync("rel.txt", worker, function(_, ok) print(ok, KIVOFileSystem.checkFileExists("rel.txt")) end)
KIVOFileSystem.setWorkingDirectory("elsewhere")
worker = nil
collectgarbage()
collectgarbage()
]])
eq(code, 0, "relative name: exit status")
eq(out, "true\tfalse\n", "relative name: saved where the script stood")
