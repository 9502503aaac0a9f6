-- The action tree under the runner's stepped simulation: passes, auto-stop
-- and stop listeners, and scripts that misuse the action classes.
local T = require("KivoScriptTest")

-- one update: a group stops by itself, and an action its stop listener
-- starts gets its zero step, and stops, in an extra pass of the same update
local status, out, err = T.run("--frames 1 --step 0.1 %s", [[
	local log = {}
	local group, follower = KIVOAction.new(), KIVOAction.new()
	group:setListener(KIVOAction.EVENT_STOP, function(action)
		log[#log + 1] = "group " .. tostring(action == group)
		follower:start()
	end)
	follower:setListener(KIVOAction.EVENT_STOP, function() log[#log + 1] = "follower" end)
	local kept = KIVOAction.new()
	kept:setAutoStop()
	kept:start()
	print(group:start() == group, group:isActive(), KIVOActionMgr.getClassName(), KIVOAction.getClassName())
	function onFinish()
		print(table.concat(log, ","), group:isActive(), follower:isActive(), kept:isActive())
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectEqual(out, "true\ttrue\tKIVOActionMgr\tKIVOAction\ngroup true,follower\tfalse\tfalse\ttrue\n", "output")

-- misuse: wrong argument kinds are logged, change nothing, and the script runs on
status, out, err = T.run("--frames 2 --step 0.1 %s", [[
	local a, node = KIVOAction.new(), KIVOScriptNode.new()
	a:setAutoStop(false)
	a:start()
	a:addChild(a)
	a:addChild(7)
	a:attach(node)
	a.start("a")
	KIVOActionMgr.setRoot(node)
	function onFinish()
		print("active", a:isActive(), KIVOActionMgr.getRoot() ~= nil)
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "refused to attach KIVOAction", "cycle refused")
T.expectMatch(out, "Param type mismatch", "signature message")
T.expectMatch(out, "Bad cast at position 1: unexpected 'KIVOScriptNode'", "bad cast")
T.expectMatch(out, "active\tfalse\ttrue\n$", "attach to a non-action detaches; a fresh root")
