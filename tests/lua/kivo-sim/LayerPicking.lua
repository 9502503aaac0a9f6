-- Picking through a layer under the runner's stepped simulation: a prop
-- moved by an action is refiled in its partition at every step, so the
-- point under a window position finds it where it went and not where it
-- was; props filed in another layer's partition are not this one's.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 5 --step 0.25 %s", [[
	viewport = KIVOViewport.new() viewport:setSize(320, 480) viewport:setScale(320, 480)
	layer = KIVOLayer.new() layer:setViewport(viewport)
	partition = KIVOPartition.new() partition:reserveLevels(1) partition:setLevel(1, 64, 8, 8)
	layer:setPartition(partition)
	prop = KIVOProp.new() prop:setBounds(-10, -10, 0, 10, 10, 0) layer:insertProp(prop)
	other = KIVOLayer.new() other:setViewport(viewport)
	stray = KIVOProp.new() stray:setBounds(-10, -10, 0, 10, 10, 0) other:insertProp(stray)
	walk = prop:moveLoc(100, 0, 0, 1, KIVOEaseType.LINEAR)
	function onFinish()
		local function pick(wx, wy)
			local x, y, z = layer:wndToWorld(wx, wy)
			local found = partition:propForPoint(x, y, 0)
			return found == prop and "prop" or found == stray and "stray" or tostring(found)
		end
		print("there", pick(260, 240))
		print("left", pick(160, 240))
		print("bounds", prop:getWorldBounds())
		print("stray", pick(160, 240), select("#", stray:getWorldBounds()))
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "there\tprop\n", "found where it went")
T.expectMatch(out, "left\tnil\n", "not where it was")
T.expectMatch(out, "bounds\t90\t%-10\t0\t110\t10\t0\n", "world bounds moved")
T.expectMatch(out, "stray\tnil\t6\n", "another layer's prop")
