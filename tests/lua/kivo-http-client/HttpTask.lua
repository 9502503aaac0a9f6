-- The HTTP task as scripts see it, against the tests' own local server:
-- a new task's state, the verbs, argument checks with type checking on and
-- off, bodies with zero bytes, XML bodies, and asynchronous transfers
-- completed by the runner's simulation updates.
local T = require "KivoScriptTest"
local Server = require "HttpTestServer"
local eq = T.expectEqual

local url, pipe = Server.start()

-- a new task holds no response
local fresh = KIVOHttpTaskCurl.new()
eq(fresh:getProgress(), 0, "fresh progress")
eq(fresh:getResponseCode(), 0, "fresh response code")
eq(fresh:getSize(), 0, "fresh size")
eq(fresh:isBusy(), false, "fresh busy")
eq(select("#", fresh:getString()), 0, "fresh getString results")
eq(fresh:getResponseHeader("Content-Length"), nil, "fresh header")
eq(fresh:getClassName(), "KIVOHttpTaskCurl", "class name")
for verb, value in pairs({ HTTP_GET = 0, HTTP_HEAD = 1, HTTP_POST = 2, HTTP_PUT = 3, HTTP_DELETE = 4 }) do
	eq(KIVOHttpTaskCurl[verb], value, verb)
end

-- The method and body the server saw, from /echo.
local function echoed(task)
	local text = task:getString() or ""
	return text:match("^METHOD (%u+)\n"), text:match("\nBODY %d+\n(.*)$"), text
end

-- bodies keep their zero bytes both ways; httpGet leaves busy as it was
local task = KIVOHttpTaskCurl.new()
local seen = {}
task:setCallback(function(...) seen[#seen + 1] = { n = select("#", ...), ... } end)
task:httpPost(url .. "/echo", "a\0b\0", nil, false, true)
eq(#seen, 1, "callback ran before httpPost returned")
eq(seen[1].n, 2, "callback arguments")
eq(seen[1][1], task, "callback task")
eq(seen[1][2], 200, "callback code")
eq(task:isBusy(), false, "busy after a blocking httpPost")
local method, body, text = echoed(task)
eq(method, "POST", "posted method")
eq(body, "a\0b\0", "posted body")
eq(#text, task:getSize(), "getString keeps zero bytes")

-- the user agent: a neutral default without an argument
task:setUserAgent()
task:httpGet(url .. "/echo", nil, false, true)
T.expectMatch(task:getString(), "\nUser%-Agent: HttpTask/1%.0\n", "default agent")
task:setUserAgent("probe/2")
task:setVerb(KIVOHttpTaskCurl.HTTP_GET)
task:performSync()
T.expectMatch(task:getString(), "\nUser%-Agent: probe/2\n", "chosen agent")

-- data that is neither a string nor a buffer keeps the earlier request
task:httpPost(url .. "/echo", "first", nil, false, true)
task:httpPost(url .. "/elsewhere", { "not data" }, nil, false, true)
method, body = echoed(task)
eq(method, "POST", "method kept")
eq(body, "first", "body kept")
-- a userdata of another class is refused as data too
task:setBody(KIVOMemStream.new())
task:performSync()
eq(select(2, echoed(task)), "first", "body after a stream as data")

-- argument checks: refused with type checking on, defaults with it off
task:setVerb(KIVOHttpTaskCurl.HTTP_PUT)
task:setVerb()
task:setUrl(url .. "/echo")
task:performSync()
eq(echoed(task), "PUT", "setVerb without a number is refused")
KIVOLogMgr.setTypeCheckLuaParams(false)
task:setVerb()
task:performSync()
eq(echoed(task), "GET", "setVerb without a number, unchecked")
KIVOLogMgr.setTypeCheckLuaParams(true)

-- the target stream: nil is refused while checking, a non-stream empties it
local stream = KIVOMemStream.new()
stream:open()
task:setStream(stream)
task:setStream(nil)
task:httpGet(url .. "/bytes/6", nil, false, true)
eq(stream:getLength(), 6, "body in the stream")
task:setStream(KIVODataBuffer.new())
task:httpGet(url .. "/bytes/7", nil, false, true)
eq(stream:getLength(), 6, "stream untouched once the target is emptied")
eq(task:getSize(), 7, "body in the response again")

-- methods called with no task, or another object, do nothing
local methods = { "getProgress", "getString", "performAsync", "performSync", "setBody", "setHeader", "httpGet" }
for _, name in ipairs(methods) do
	eq(select("#", task[name]()), 0, name .. " without a task")
	eq(select("#", task[name](stream)), 0, name .. " on a stream")
end

-- XML bodies become element tables; an empty or plain-text body gives no value
local xml = KIVOHttpTaskCurl.new()
eq(select("#", xml:parseXml()), 0, "parseXml without a response")
xml:httpPost(url .. "/body", "plain text, no markup", nil, false, true)
eq(select("#", xml:parseXml()), 0, "parseXml of plain text")
xml:httpPost(url .. "/body", '<root kind="test"><child>inside</child></root>', nil, false, true)
local root = xml:parseXml()
eq(root.type, "root", "root element")
eq(root.attributes.kind, "test", "root attribute")
eq(root.children.child[1].value, "inside", "child element")

-- Asynchronous transfers need simulation updates: the runner's frames pump
-- them. The callback never runs inside the call that started the transfer,
-- and a task dropped by the script is kept until its callback has run.
local script = [[
local url = %q
local events = {}
local finished = 0
local function done(name)
	return function(task, code)
		events[#events + 1] = name .. " " .. code .. " " .. task:getSize()
		finished = finished + 1
		if finished < 2 then return end
		-- every transfer ends (at the latest by its time-out): say how, and stop
		table.sort(events)
		local expected = events[1] == "dropped 200 5" and events[2] == "kept 200 3"
		print(expected and "completed" or table.concat(events, ", "))
		os.exit(expected and 0 or 1)
	end
end
local kept = KIVOHttpTaskCurl.new()
kept:setCallback(done("kept"))
kept:setUrl(url .. "/bytes/3")
kept:performAsync()
assert(kept:isBusy())
do
	local dropped = KIVOHttpTaskCurl.new()
	dropped:setCallback(done("dropped"))
	dropped:httpGet(url .. "/bytes/5")
	assert(not dropped:isBusy(), "httpGet leaves busy alone")
end
collectgarbage()
collectgarbage()
assert(#events == 0, "no callback inside the starting call")
function onFinish() error("transfers never completed: " .. table.concat(events, ", ")) end
]]
local code, out = T.run("--no-gl --frames 100000000 %s", string.format(script, url))
eq(out, "completed\n", "asynchronous run output")
eq(code, 0, "asynchronous run exit status")

pipe:close()
