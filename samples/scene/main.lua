-- A scene seen twice: one row of boxes in one partition, shown by two
-- layers side by side, each through a viewport and camera of its own. The
-- left view shows the whole row at half size; the right one follows a
-- camera that glides along the row, zoomed in and tilted. Touching a box
-- in either view picks it: it turns white and grows.

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution
KIVOGfxDevice.setClearColor(0.12, 0.12, 0.14, 1)

-- the boxes, filed in one partition that both layers draw
local image = KIVOImage.new()
image:init(4, 4)
image:fillRect(0, 0, 4, 4, 1, 1, 1, 1)
local white = KIVOTexture.new()
white:load(image)
local boxDeck = KIVOGfxQuadDeck2D.new()
boxDeck:setTexture(white)
boxDeck:reserve(1)
boxDeck:setRect(1, -60, -60, 60, 60)

local partition = KIVOPartition.new()
local boxes = {}
local colours = { { 0.9, 0.2, 0.2 }, { 1, 0.6, 0.1 }, { 0.95, 0.9, 0.2 }, { 0.2, 0.8, 0.3 }, { 0.2, 0.4, 1 } }
for i, colour in ipairs(colours) do
	local box = KIVOProp2D.new()
	box:setDeck(boxDeck)
	box:setLoc(-600 + 200 * i, 0)
	box:setColor(colour[1], colour[2], colour[3], 1)
	partition:insertProp(box)
	boxes[box] = i
end

-- A view: a viewport on part of the window (pixels from the top left) with
-- so many world units across, and a camera that looks into the world.
local function makeView(xMin, xMax, unitsAcross)
	local viewport = KIVOViewport.new()
	viewport:setSize(xMin, 0, xMax, height)
	viewport:setScale(unitsAcross, unitsAcross * height / (xMax - xMin))
	local camera = KIVOCamera2D.new()
	local layer = KIVOLayer2D.new()
	layer:setViewport(viewport)
	layer:setCamera(camera)
	layer:setPartition(partition)
	KIVORenderMgr.pushRenderPass(layer)
	return { layer = layer, camera = camera, xMin = xMin, xMax = xMax }
end

-- left: the whole row, two world units to the pixel
local overview = makeView(0, width / 2, width)
-- right: a unit to the pixel, the camera tilted and gliding from box 2 to box 4
local closeUp = makeView(width / 2, width, width / 2)
closeUp.camera:setRot(15)
closeUp.camera:setLoc(-200, 0)
closeUp.camera:seekLoc(200, 0, 2, KIVOEaseType.SMOOTH)

-- a touch picks in the view it falls in: the window position becomes a world
-- position through that view's viewport and camera, and the partition
-- answers with the box under it
KIVOInputMgr.device.touch:setCallback(function(kind, slot, x, y)
	if kind ~= KIVOTouchSensor.TOUCH_DOWN then return end
	local view = x < width / 2 and overview or closeUp
	local wx, wy = view.layer:wndToWorld(x, y)
	local box = partition:propForPoint(wx, wy)
	if not box then return end
	print(string.format("picked box %d in the %s view", boxes[box], view == overview and "left" or "right"))
	box:setColor(1, 1, 1, 1)
	box:seekScl(1.3, 1.3, 0.2, KIVOEaseType.EASE_OUT)
end)
