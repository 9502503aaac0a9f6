-- A camera fitter under the runner's stepped simulation: a player eased
-- across the world drags its anchor, and the fitter, stepped as an action,
-- brings the camera onto it in the same frames; a child transform and a
-- tinted colour follow their parents through the node graph too.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 5 --step 0.25 %s", [[
	viewport = KIVOViewport.new() viewport:setSize(320, 480) viewport:setScale(320, 480)
	camera = KIVOCamera.new()
	player = KIVOTransform.new()
	hat = KIVOTransform.new() hat:setLoc(0, 10) hat:setParent(player)
	anchor = KIVOCameraAnchor2D.new() anchor:setRect(-10, -10, 10, 10) anchor:setParent(player)
	fitter = KIVOCameraFitter2D.new()
	fitter:setViewport(viewport) fitter:setCamera(camera) fitter:insertAnchor(anchor)
	fitter:start()
	walk = player:moveLoc(100, 0, 0, 1, KIVOEaseType.LINEAR)
	tint = KIVOColor.new() tint:setColor(0.5, 0.5, 0.5, 1)
	shade = KIVOColor.new() shade:setParent(tint) shade:setColor(1, 1, 1, 1)
	fade = tint:seekColor(0, 0, 0, 1, 1, KIVOEaseType.LINEAR)
	function onFinish()
		local function r(v) return math.floor(v * 1000 + 0.5) / 1000 end
		local x, y = camera:getLoc()
		local hx, hy = hat:getWorldLoc()
		print("camera", r(x), r(y), r(fitter:getFitScale()), walk:isActive())
		print("hat", r(hx), r(hy))
		print("shade", r(shade:getAttr(KIVOColor.ATTR_R_COL)), fade:isActive())
	end
]])
T.expectEqual(status, 0, "exit status: " .. err)
-- the walk's zero step, then four quarters: the player stands at x 100
T.expectMatch(out, "camera\t100\t0\t0.063\tfalse\n", "camera on the player")
T.expectMatch(out, "hat\t100\t10\n", "hat on the player")
T.expectMatch(out, "shade\t1\tfalse\n", "own colour kept")
