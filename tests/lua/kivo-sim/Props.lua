-- Props under the runner's stepped simulation: a hidden parent hides its
-- child at the child's next update, eased index changes truncate, and a
-- finalizer called by hand leaves a referenced prop usable.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 3 --step 0.25 %s", [[
	parent = KIVOProp.new()
	parent:setLoc(10, 0)
	parent:setVisible(false)
	child = KIVOProp.new()
	child:setParent(parent)
	child:setLoc(1, 2)
	child:seekAttr(KIVOProp.ATTR_INDEX, 4.5, 0.5, KIVOEaseType.LINEAR)
	local spare = KIVOProp.new()
	spare:setParent(child)
	spare:setUVTransform(spare)
	getmetatable(spare).__gc(spare)
	spare:setIndex(3)
	print("spare", spare:getIndex(), spare:isVisible())
	function onFinish()
		local x, y = child:getWorldLoc()
		print("after", child:isVisible(), child:getIndex(), x, y)
		parent:setVisible(true)
		parent:forceUpdate()
		child:forceUpdate()
		print("shown", child:isVisible())
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "^spare\t3\ttrue\n", "a prop whose finalizer was called by hand")
-- each eased step of 1.75 truncates what it adds to (1 + 1.75 is 2, 2 + 1.75
-- is 3); the parent's place and visibility came through
T.expectMatch(out, "\nafter\tfalse\t3\t11\t2\n", "the child after three frames")
T.expectMatch(out, "\nshown\ttrue\n$", "the child once the parent shows")
