-- Text boxes and styles as scripts use them before any font is set: styles
-- without a font lay out and draw nothing and never fail, spooling an empty
-- page ends at once, and misused methods change nothing.
local T = require "KivoScriptTest"

local code, out, err = T.run("--frames 3 --step 0.1 %s", [[
local style = KIVOTextStyle.new()
style:setSize(12, 144) print('size', style:getSize())
style:setSize(10, 96) print('size', string.format('%.6f', style:getSize()))
print('colour', style:getColor())

box = KIVOTextBox.new()
box:setRect(0, 0, 100, 50)
box:setStyle(style)
box:setStyle('title', KIVOTextStyle.new())
box:setString('a<title>b</><c:f00>c</>\n<<d')
print('bounds', box:getStringBounds(1, 100))
print('more', box:more())
box:setHighlight(1, 2^32, 1, 0, 0)
box:setSpeed(24)
stopped = 0
box:setListener(KIVOAction.EVENT_STOP, function() stopped = stopped + 1 end)
print('spool', box:spool() == box)
box:setStyle('title', nil)
print('title falls back', box:getStyle('title') == style)
print('wrong kinds', pcall(function()
	box:setCurve(1, 'curve') box:setStyle(42) box:getStyle(false) box:nextPage('x') box:reserveCurves(-1)
end))
function onFinish()
	print('stopped', stopped, box:isActive())
	print('more', box:more())
end
]])
T.expectEqual(code, 0, "exit status")
T.expectEqual(out, "size\t24\nsize\t13.333333\ncolour\t1\t1\t1\t1\nbounds\nmore\tfalse\nspool\ttrue\n"
	.. "title falls back\ttrue\nwrong kinds\ttrue\nstopped\t1\tfalse\nmore\tfalse\n", "output")
