-- Ease drivers under the runner's stepped simulation: a move started by the
-- main chunk gets its zero step in the first update, then one real step per
-- frame, and the node graph sees each change in the same update.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 3 --step 0.25 %s", [[
	node, mirror = KIVOScriptNode.new(), KIVOScriptNode.new()
	node:reserveAttrs(1)
	mirror:reserveAttrs(1)
	mirror:setAttrLink(0, node, 0)
	move = node:moveAttr(0, 10, 1, KIVOEaseType.LINEAR)
	seek = node:seekAttr(0, 5, 0.5)
	move:setListener(KIVOAction.EVENT_STOP, function() print("move stopped") end)
	seek:setListener(KIVOAction.EVENT_STOP, function() print("seek stopped") end)
	print(move:getClassName(), seek:isActive())
	function onFinish()
		print("after", node:getAttr(0), mirror:getAttr(0), move:isActive())
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "^KIVOEaseDriver\ttrue\n", "started drivers")
-- 7.5 from the move, 5 from the seek (SMOOTH, ended after two frames)
T.expectMatch(out, "\nseek stopped\nafter\t12.5\t12.5\ttrue\n$", "values after three frames")
