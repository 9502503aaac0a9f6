-- A timer drives a curve through an attribute link, and the curve drives a
-- script node: every update the node sees the curve's value at that update's
-- time, never the one before, and the timer's key frames come in order.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 6 --step 0.25 %s", [[
	curve = KIVOAnimCurve.new()
	curve:reserveKeys(3)
	curve:setKey(1, 0, 0, KIVOEaseType.LINEAR)
	curve:setKey(2, 0.5, 10, KIVOEaseType.LINEAR)
	curve:setKey(3, 1, 0, KIVOEaseType.LINEAR)

	timer = KIVOTimer.new()
	timer:setMode(KIVOTimer.LOOP)
	timer:setCurve(curve)
	timer:setListener(KIVOTimer.EVENT_TIMER_KEYFRAME, function(t, index, executed, time, value)
		print("key", index, executed, time, value)
	end)

	node = KIVOScriptNode.new()
	node:reserveAttrs(1)
	curve:setAttrLink(KIVOAnimCurve.ATTR_TIME, timer, KIVOTimer.ATTR_TIME)
	node:setAttrLink(0, curve, KIVOAnimCurve.ATTR_VALUE)
	node:setCallback(function(n)
		local time = timer:getTime()
		print("node", time, n:getAttr(0), n:getAttr(0) == curve:getValueAtTime(time))
	end)
	timer:start()
	function onFinish() print("done", timer:getTimesExecuted()) end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "^node\t0\t0\ttrue\n", "the start update: the first key's value")
T.expectMatch(out,
	-- a key on the new time waits for the step that leaves it
	"key\t1\t0\t0\t0\nnode\t0.25\t5\ttrue\n" ..
	"node\t0.5\t10\ttrue\n" ..
	"key\t2\t0\t0.5\t10\nnode\t0.75\t5\ttrue\n" ..
	-- the step reaching the end fires the end's key, and wraps to 0
	"key\t3\t0\t1\t0\nnode\t0\t0\ttrue\n" ..
	"key\t1\t1\t0\t0\nnode\t0.25\t5\ttrue\n", "each update settles the chain")
T.expectMatch(out, "done\t1\n$", "one loop")
T.expectEqual(out:find("false"), nil, "no update sees a stale value")
