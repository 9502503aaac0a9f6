-- Another library's userdata as the self of an engine method (an open
-- file, a socket, a LuaSQL object, a bare proxy) is refused with Lua's error
-- for a bad self, naming the class whose method the script took (not a base
-- class that registers it), also when a later argument is wrong too; an
-- engine object of the wrong class keeps its logged bad cast.
local T = require "KivoScriptTest"

local prop = KIVOProp2D.new()
local transform = KIVOTransform.new()
local sqlite = luasql.sqlite3()
local foreign = {
	{ "an open file", io.stdout },
	{ "a socket", require("socket").udp() },
	{ "a LuaSQL environment", sqlite },
	{ "a bare proxy", newproxy(true) },
}
local viewport = KIVOViewport.new()
local textBox = KIVOTextBox.new()
local font = KIVOFont.new()
local device = KIVOInputMgr.device
local stream = KIVOMemStream.new()
local methods = {
	-- native methods, and one through the 2D interface written in Lua
	{ "setLoc", transform.setLoc, "KIVOTransform" },
	{ "2D setLoc", prop.setLoc, "KIVOProp" },
	{ "moveLoc", transform.moveLoc, "KIVOTransform" },
	{ "getClassName", transform.getClassName, "KIVOTransform" },
	{ "2D getClassName", prop.getClassName, "KIVOProp2D" },
	{ "2D getClass", prop.getClass, "KIVOProp2D" },
	{ "setPriority", prop.setPriority, "KIVOProp" },
	{ "keyIsDown", KIVOInputMgr.device.keyboard.keyIsDown, "KIVOKeyboardSensor" },
	-- each sensor's setCallback, which their common base registers
	{ "keyboard setCallback", device.keyboard.setCallback, "KIVOKeyboardSensor" },
	{ "touch setCallback", device.touch.setCallback, "KIVOTouchSensor" },
	{ "pointer setCallback", device.pointer.setCallback, "KIVOPointerSensor" },
	{ "pointer getLoc", device.pointer.getLoc, "KIVOPointerSensor" },
	-- written in Lua over native methods
	{ "text box affirmStyle", textBox.affirmStyle, "KIVOTextBox" },
	{ "text box setFont", textBox.setFont, "KIVOTextBox" },
	{ "text box setTextSize", textBox.setTextSize, "KIVOTextBox" },
	{ "font loadFromTTF", font.loadFromTTF, "KIVOFont" },
	-- checked whatever the log manager says
	{ "viewport setScale", viewport.setScale, "KIVOViewport" },
	{ "viewport setSize", viewport.setSize, "KIVOViewport" },
	{ "viewport setOffset", viewport.setOffset, "KIVOViewport" },
	-- registered by a base class
	{ "stream seek", stream.seek, "KIVOMemStream" },
	{ "stream writeStream", stream.writeStream, "KIVOMemStream" },
}
for _, value in ipairs(foreign) do
	for _, method in ipairs(methods) do
		for _, args in ipairs { { 1, 2 }, { {}, "two" } } do
			local what = method[1] .. " on " .. value[1] .. " with " .. type(args[1])
			local ok, message = pcall(method[2], value[2], args[1], args[2])
			T.expectEqual(ok, false, what .. ": refused")
			T.expectMatch(message, "%(" .. method[3] .. " expected, got userdata%)$", what .. ": the message")
		end
	end
end
-- through the 2D interface, the error names the script's line
local ok, message = pcall(function()
	local results = KIVOProp2D.getInterfaceTable().setLoc(io.stdout, 1, 2)
	return results
end)
T.expectEqual(ok, false, "2D setLoc: refused")
T.expectMatch(message, "^[^%[]*ForeignSelfIsRefused%.lua:%d+: bad argument #1 to 'setLoc' %(KIVOProp expected, got userdata%)$", "2D setLoc: the line")
-- called as a method, Lua's message says so
getmetatable(foreign[4][2]).__index = { getLoc = transform.getLoc }
local ok, message = pcall(function() return foreign[4][2]:getLoc() end)
T.expectEqual(ok, false, "a method call: refused")
T.expectMatch(message, "ForeignSelfIsRefused%.lua:%d+: calling 'getLoc' on bad self %(KIVOTransform expected, got userdata%)$", "a method call")
getmetatable(foreign[4][2]).__index = { setFont = textBox.setFont }
ok, message = pcall(function()
	local results = foreign[4][2]:setFont(font)
	return results
end)
T.expectEqual(ok, false, "a method written in Lua: refused")
T.expectMatch(message, "^[^%[]*ForeignSelfIsRefused%.lua:%d+: calling 'setFont' on bad self %(KIVOTextBox expected, got userdata%)$",
	"a method written in Lua: the line")
-- the objects refused as self work as before
T.expectEqual(io.stdout:write(""), true, "the file")
T.expectEqual(prop:getClassName(), "KIVOProp2D", "the prop")
sqlite:close()
