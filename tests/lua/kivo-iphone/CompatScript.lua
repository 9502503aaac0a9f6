-- The start-up script every context runs before the first script: 2D
-- variants of the transform classes, render passes over the default frame
-- buffer, the simulation's and the device's conveniences, and aliases.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local code, out, err = T.run("--frames 1 --screenshot shot.png %s", [[
local function show(...) local t = { ... } for i = 1, select('#', ...) do t[i] = tostring(t[i]) end return table.concat(t, " ") end

print("aliases", KIVOThread == KIVOCoroutine, KIVOLayerBridge2D == KIVOLayerBridge and KIVOLayerBridge ~= nil, KIVOHttpTask == KIVOHttpTaskCurl,
	KIVOApp == KIVOAppIOS and KIVOApp ~= nil, KIVOBrowser == KIVOBrowserIOS and KIVOBrowser ~= nil, KIVOSafariIOS == KIVOBrowserIOS,
	KIVODialog == KIVODialogIOS and KIVODialog ~= nil, KIVOMoviePlayer == KIVOMoviePlayerIOS and KIVOMoviePlayer ~= nil)

local camera = KIVOCamera2D.new()
print("camera", camera:getNearPlane(), camera:getFarPlane(), camera.setOrtho, camera.getFieldOfView,
	camera.getFocalLength, camera.setFieldOfView, KIVOCamera.new().setOrtho ~= nil)
camera:setFarPlane(5) camera:setNearPlane(6)
print("planes", camera:getNearPlane(), camera:getFarPlane())
camera:setFarPlane() camera:setNearPlane()
print("defaults", camera:getNearPlane(), camera:getFarPlane())
camera:setLoc(3, 4)
print("loc", select('#', camera:getLoc()), show(camera:getLoc()), show(KIVOCamera.getInterfaceTable().getLoc(camera)))

local base = KIVOTransform.getInterfaceTable()
local transform = KIVOTransform2D.new()
transform:setScl(2, 3) transform:setRot(30) transform:setPiv(5, 6)
print("transform", show(base.getScl(transform)), show(base.getRot(transform)), show(base.getPiv(transform)))
transform:addLoc(1, 2) transform:addScl(1, 1) transform:addRot(15)
print("added", show(base.getLoc(transform)), show(base.getScl(transform)), show(base.getRot(transform)))
print("world", select('#', transform:modelToWorld(0, 0)), select('#', transform:worldToModel(0, 0)))
print("actions", transform:seekScl(1, 1, 1) ~= nil, transform:moveLoc(1, 1, 1) ~= nil, transform:seek(0, 0, 0, 1, 1, 1) ~= nil)

local prop = KIVOProp2D.new()
prop:setLoc(3, 4)
print("prop", select('#', prop:getLoc()), show(prop:getLoc()), show(KIVOProp.getInterfaceTable().getLoc(prop)))
prop:setFrame(1, 2, 3, 4)
-- a getter prints nothing
local print0, printed = print, nil
print = function(value) printed = value end
local rect = { prop:getRect() }
print = print0
print("frame", show(KIVOProp.getInterfaceTable().getBounds(prop)), show(unpack(rect)), printed)

local layer = KIVOLayer2D.new()
local viewport = KIVOViewport.new()
viewport:setSize(320, 480) viewport:setScale(320, 480)
layer:setViewport(viewport)
print("layer", layer.setPartitionCull2D, KIVOLayer2D.SORT_Z_ASCENDING, KIVOLayer2D.SORT_Z_DESCENDING,
	KIVOLayer2D.SORT_PRIORITY_ASCENDING == KIVOLayer.SORT_PRIORITY_ASCENDING, show(layer:worldToWnd(0, 0)))

local box = KIVOTextBox.new()
print("text box", box:getStyle(), box:affirmStyle() == box:getStyle())
box:setTextSize(12, 144)
print("text size", box:getStyle():getSize())

print("render table", KIVORenderMgr.getRenderTable())
KIVORenderMgr.popRenderPass()
local renderTable = KIVORenderMgr.getRenderTable()
print("popped", type(renderTable), #renderTable)
local a, b = {}, {}
KIVOSim.pushRenderPass(a) KIVOSim.pushRenderPass(b) KIVOSim.pushRenderPass(a)
KIVOSim.removeRenderPass(a)
renderTable = KIVORenderMgr.getRenderTable()
print("removed", #renderTable, renderTable[1] == b, renderTable[2] == a)
KIVOSim.popRenderPass()
print("popped again", #renderTable, renderTable[1] == b)
KIVOSim.clearRenderStack()
print("cleared", KIVORenderMgr.getRenderTable(), KIVOGfxDevice.getFrameBuffer():getRenderTable())
print("affirmed", type(KIVORenderMgr.affirmRenderTable()), KIVORenderMgr.affirmRenderTable() == KIVORenderMgr.getRenderTable())
KIVORenderMgr.setRenderTable(nil)

print("gc", KIVOSim.forceGarbageCollection == KIVOSim.forceGC)

-- a new font comes with a dynamic cache and a FreeType reader, so it renders
local font = KIVOFont.new()
font:loadFromTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "AB", 12, 72)
local page = font:getImage()
print("font", page:getSize())
KIVOGfxDevice.setClearColor(1, 0, 0, 1)
local grab = KIVOImage.new()
KIVORenderMgr.grabNextFrame(grab, function() print("grabbed", string.format("%08x", grab:getColor32(0, 0))) end)
function onFinish()
	local shot = KIVOImage.new()
	shot:load("shot.png")
	print("screen", string.format("%08x", shot:getColor32(160, 240)))
end
]])
eq(err, "", "standard error")
eq(code, 0, "exit status")
eq(out, table.concat({
	"aliases\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue\ttrue",
	"camera\t1\t-1\tnil\tnil\tnil\tnil\ttrue",
	"planes\t6\t5",
	"defaults\t1\t-1",
	"loc\t2\t3 4\t3 4 0",
	"transform\t2 3 1\t0 0 30\t5 6 0",
	"added\t1 2 0\t3 4 1\t0 0 45",
	"world\t2\t2",
	"actions\ttrue\ttrue\ttrue",
	"prop\t2\t3 4\t3 4 0",
	"frame\t1 2 0 3 4 0\t1 2 3 4\tnil",
	"layer\tnil\tnil\tnil\ttrue\t160 240",
	"text box\tnil\ttrue",
	"text size\t24",
	"render table\tnil",
	"popped\ttable\t0",
	"removed\t2\ttrue\ttrue",
	"popped again\t1\ttrue",
	"cleared\tnil\tnil",
	"affirmed\ttable\ttrue",
	"gc\ttrue",
	"font\t1024\t32",
	"grabbed\tff0000ff",
	"screen\tff0000ff",
}, "\n") .. "\n", "what the script defined")

-- with the platform URL back end offered, KIVOHttpTask names it
code, out = T.run("--platform-url %s", "print(KIVOHttpTask == KIVOHttpTaskNSURL, KIVOHttpTaskNSURL ~= nil)")
eq(out, "true\ttrue\n", "KIVOHttpTask with --platform-url")

-- a finalizer that makes a font while the state closes finds the classes
-- gone: nothing is made, and nothing fails
code, out, err = T.run("%s", [[
keep = newproxy(true)
getmetatable(keep).__gc = function() print("teardown", pcall(KIVOFont.new)) end
]])
eq(out, "teardown\ttrue\n", "KIVOFont.new in a finalizer at teardown")
eq(err, "", "standard error at teardown")
