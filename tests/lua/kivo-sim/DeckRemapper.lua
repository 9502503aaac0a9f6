-- A remap table animated under the runner's stepped simulation: its entries
-- are attributes that ease drivers and links write, truncated to item numbers.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 3 --step 0.25 %s", [[
	remapper = KIVODeckRemapper.new()
	remapper:reserve(4)
	remapper:setRemap(4, 3 + 0x20000000)
	seek = remapper:seekAttr(2, 6, 0.5, KIVOEaseType.LINEAR)
	source = KIVOScriptNode.new()
	source:reserveAttrs(1)
	source:setAttr(0, 3.9)
	remapper:setAttrLink(1, source, 0)
	-- a finalizer called by hand on a remapper still referenced
	local spare = KIVODeckRemapper.new()
	spare:reserve(2)
	getmetatable(spare).__gc(spare)
	spare:reserve(3)
	spare:setRemap(1, 2)
	print("spare", spare:getAttr(1))
	function onFinish()
		print("after", remapper:getAttr(1), remapper:getAttr(2), remapper:getAttr(4) == 0x20000000)
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "^spare\t2\n", "a remapper whose finalizer was called by hand")
-- the link's 3.9 stored as 3, the seek's 2 .. 6 at its end; the flagged entry reads as a float
T.expectMatch(out, "\nafter\t3\t6\ttrue\n$", "entries after three frames")
