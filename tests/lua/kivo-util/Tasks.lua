-- Background loads and saves: callbacks run during a later simulation update,
-- in submission order, on the main thread; failures reach the callback.
-- Dropping the task thread and collecting it waits for its tasks, so each
-- run below knows its tasks are finished before the first update.
local T = require "KivoScriptTest"
local eq = T.expectEqual
local here = io.popen("pwd"):read("*l")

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
-- the failing callback fails the run, after every delivery
eq(code, 1, "exit status")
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
-- a save that fails says why, as the engine warns: on standard error
eq(err, "KIVODataBuffer: could not save " .. here .. "/saved/deep/out.txt/nested: Not a directory\n", "a failed save: why")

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

-- a plain queue collected lets its pending tasks go, and with them their
-- buffers and callbacks
code, out = T.run("%s", [[
local alive = setmetatable({}, { __mode = "k" })
local queue = KIVOTaskQueue.new()
for i = 1, 10 do
	local buffer, callback = KIVODataBuffer.new(), function() end
	alive[buffer], alive[callback] = true, true
	buffer:loadAsync("x", queue, callback)
end
queue = nil
for i = 1, 6 do collectgarbage() end
local left = 0
for _ in pairs(alive) do left = left + 1 end
print("left", left)
]])
eq(code, 0, "collected queue: exit status")
eq(out, "left\t0\n", "collected queue: its tasks' buffers and callbacks are collected")

-- os.exit while a worker saves: the worker is stopped and joined before the
-- process's statics (the file system) go, so each save still pending lands
os.execute("rm -rf exit")
code, out, err = T.run("%s", [[
local worker = KIVOTaskThread.new()
local buffer = KIVODataBuffer.new()
buffer:setString(string.rep("x", 10000))
for i = 1, 100 do buffer:saveAsync("exit/" .. i .. ".txt", worker, nil) end
os.exit(3)
]])
eq(code, 3, "os.exit with a busy worker: the script's exit status")
eq(err, "", "os.exit with a busy worker: nothing on standard error")
local saved = 0
for i = 1, 100 do saved = saved + (T.readFile("exit/" .. i .. ".txt") == string.rep("x", 10000) and 1 or 0) end
eq(saved, 100, "os.exit with a busy worker: every save pending lands")

-- a callback left out is none (nil, as when it is given as nil): the task
-- is done and delivered, and nothing is called
os.execute("rm -rf nocallback")
code, out, err = T.run("--frames 2 %s", [[
local worker = KIVOTaskThread.new()
local source = KIVODataBuffer.new()
source:setString("written")
assert(source:save("nocallback/in.txt"))
local loads = {}
for _, call in ipairs({
	function(buffer) return buffer:saveAsync("nocallback/out.txt", worker) end,
	function(buffer) return buffer:loadAsync("nocallback/in.txt", worker) end,
	function(buffer) return buffer:loadAsync("nocallback/in.txt", worker, nil, KIVODataBuffer.NO_INFLATE) end,
}) do
	local buffer = KIVODataBuffer.new()
	buffer:setString("kept")
	assert(type(call(buffer)) == "userdata")
	loads[#loads + 1] = buffer
end
worker = nil
collectgarbage()
collectgarbage()
function onFinish()
	for _, buffer in ipairs(loads) do print(buffer:getString()) end
end
]])
eq(code, 0, "no callback: exit status")
eq(err, "", "no callback: standard error")
eq(out, "kept\nwritten\nwritten\n", "no callback: the loads done")
eq(T.readFile("nocallback/out.txt"), "kept", "no callback: the save done")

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

-- loads out of a mounted zip archive and saves into it: the archive is
-- read-only, so a save into it fails and leaves the entry as it was
T.makeZip("pack.zip", "[('in/entry.txt', 'zipped'), ('packed.dat', __import__('zlib').compress(b'x' * 50)[2:-4])]")
code, out, err = T.run("--frames 2 %s", [[
assert(KIVOFileSystem.mountVirtualDirectory("mnt", "pack.zip"))
-- a task thread collected runs what is pending before it goes (once the
-- simulation runs, collecting is KIVOSim's)
local function collect()
	KIVOSim.forceGC()
	KIVOSim.forceGC()
end
local worker = KIVOTaskThread.new()
KIVODataBuffer.new():loadAsync("mnt/in/entry.txt", worker, function(buffer, ok)
	print("load", ok, buffer:getString())
	-- out again onto the host, from the main thread's callback
	local out = KIVOTaskThread.new()
	buffer:saveAsync("copied/entry.txt", out, function(_, saved) print("save out", saved) end)
	out = nil
	collect()
end)
KIVODataBuffer.new():loadAsync("mnt/packed.dat", worker, function(buffer, ok)
	print("inflated", ok, buffer:getString() == string.rep("x", 50))
end, KIVODataBuffer.FORCE_INFLATE, true)
KIVODataBuffer.new():loadAsync("mnt/in/missing.txt", worker, function(_, ok) print("missing", ok) end)
local replacement = KIVODataBuffer.new()
replacement:setString("replaced")
replacement:saveAsync("mnt/in/entry.txt", worker, function(_, ok) print("save over entry", ok) end)
KIVODataBuffer.new():saveAsync("mnt/in/new/file.txt", worker, function(_, ok) print("save new", ok) end)
worker = nil
collect()
function onFinish()
	local check = KIVODataBuffer.new()
	print("entry", check:load("mnt/in/entry.txt") and check:getString())
	print("copied", check:load("copied/entry.txt") and check:getString())
	print("made", KIVOFileSystem.checkFileExists("mnt/in/new/file.txt"))
end
]])
eq(code, 0, "archive: exit status")
eq(out, "load\ttrue\tzipped\n" ..
	"inflated\ttrue\ttrue\n" ..
	"missing\tfalse\n" ..
	"save over entry\tfalse\n" ..
	"save new\tfalse\n" ..
	"save out\ttrue\n" ..
	"entry\tzipped\n" ..
	"copied\tzipped\n" ..
	"made\tfalse\n", "archive: deliveries and what stands afterwards")
eq(err, "KIVODataBuffer: could not save " .. here .. "/mnt/in/entry.txt: Read-only file system\n" ..
	"KIVODataBuffer: could not save " .. here .. "/mnt/in/new/file.txt: Read-only file system\n", "archive: failed saves")

-- Loads from an archive the main thread mounts, replaces with another and
-- unmounts meanwhile: a load that succeeds holds the whole entry of one of
-- the two archives, never another's length of it, nor nothing. The run
-- goes on until 2000 loads have succeeded.
T.makeZip("first.zip", "[('entry.txt', b'a' * 3000)]")
T.makeZip("second.zip", "[('entry.txt', b'b' * 5000)]")
code, out, err = T.run("--frames 1000000 %s", [[
local worker = KIVOTaskThread.new()
local entries = { [string.rep("a", 3000)] = true, [string.rep("b", 5000)] = true }
local whole, wrong = 0, 0
local function check(buffer, ok)
	if not ok then return end
	if entries[buffer:getString()] then whole = whole + 1 else wrong = wrong + 1 end
end
KIVOCoroutine.new():run(function()
	while whole + wrong < 2000 do
		for round = 1, 5 do
			for i = 1, 20 do KIVODataBuffer.new():loadAsync("mnt/entry.txt", worker, check) end
			KIVOFileSystem.mountVirtualDirectory("mnt", "first.zip")
			KIVOFileSystem.mountVirtualDirectory("mnt", "second.zip")
			KIVOFileSystem.mountVirtualDirectory("mnt")
		end
		coroutine.yield()
	end
	print("wrong", wrong)
	os.exit(0)
end)
]])
eq(code, 0, "remounted archive: exit status")
eq(err, "", "remounted archive: standard error")
eq(out, "wrong\t0\n", "remounted archive: every load that succeeds holds a whole entry")
