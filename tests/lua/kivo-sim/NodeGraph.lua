-- The node graph under the runner's stepped simulation: script nodes linked
-- to each other pull their sources before their callbacks run.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 2 --step 0.1 %s", [[
	-- links keep no node alive: both stay referenced
	source, sum = KIVOScriptNode.new(), KIVOScriptNode.new()
	source:reserveAttrs(2)
	sum:reserveAttrs(3)
	sum:setAttrLink(0, source, 0)
	sum:setAttrLink(1, source, 1)
	sum:setCallback(function(node)
		node:setAttr(2, node:getAttr(0) + node:getAttr(1))
		print("sum", node:getAttr(2))
	end)
	source:setAttr(0, 2)
	source:setAttr(1, 3)
	local linked, id = sum:getAttrLink(1)
	print(linked == source, id == 0xC0000001, select("#", sum:getAttr(3)))
	function onFinish()
		print("after", sum:getAttr(2))
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "true\ttrue\t0\n", "link and missing attribute")
T.expectMatch(out, "No such attribute", "message 17")
-- one update for the changes made before the first frame, none for the second
T.expectMatch(out, "\nsum\t5\nafter\t5\n$", "one pull, then the callback")
