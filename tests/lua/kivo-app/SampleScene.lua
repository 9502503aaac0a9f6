-- samples/scene runs headless with two taps: one on box 2 in the left view,
-- one on box 4 where the right view's camera has glided to. Each pick goes
-- through its own view's viewport and camera; the picked boxes turn white
-- and grow, in both views, and the others keep their colours.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local code, out, err, shot = T.runSample("scene", 130,
	"--touch 10:1:140:320:1 --touch 11:1:140:320:0 --touch 100:1:720:320:1 --touch 101:1:720:320:0")
eq(err, "", "standard error")
eq(code, 0, "exit status")
eq(out, "picked box 2 in the left view\npicked box 4 in the right view\n", "what it printed")

local red, yellow, blue, white = { 230, 51, 51 }, { 242, 230, 51 }, { 51, 102, 255 }, { 255, 255, 255 }
local function near(x, y, colour) return T.countNear(shot, x - 1, y - 1, x + 1, y + 1, colour[1], colour[2], colour[3], 6) == 9 end
for _, case in ipairs {
	-- the left view: box i at x = 40 + 100 (i - 1), 60 pixels wide
	{ "box 1 on the left", 40, 320, red },
	{ "box 2 on the left, picked", 140, 320, white },
	{ "box 2 on the left, grown past its size", 140 + 36, 320, white },
	{ "box 4 on the left, picked in the other view", 340, 320, white },
	{ "box 5 on the left", 440, 320, blue },
	-- the right view: the camera on box 4, tilted, a unit to the pixel
	{ "box 4 on the right", 720, 320, white },
	{ "box 3 on the right", 540, 270, yellow },
	{ "between the boxes", 240, 100, { 31, 31, 36 } },
} do
	if not near(case[2], case[3], case[4]) then
		error(string.format("%s: %08x at %d, %d", case[1], shot:getColor32(case[2], case[3]), case[2], case[3]))
	end
end
-- box 3 of the right view is cut where its viewport begins
eq(T.countNear(shot, 470, 200, 479, 340, yellow[1], yellow[2], yellow[3], 6), 0, "the right view stays in its viewport")
