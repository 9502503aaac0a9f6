-- samples/tiles runs headless for two and a half seconds: the path it finds
-- through its map is the shortest, painted in the path tile, and the walker
-- stands on the cell it has reached.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local code, out, err, shot = T.runSample("tiles", 150)
eq(err, "", "standard error")
eq(code, 0, "exit status")
eq(out, "path of 22 cells\nwalker reached cell 6, 8\n", "what it printed")

-- cells are 64 pixels from (96, 64), the top row (row 8) first: the centre
-- of cell (x, y) is at (96 + 64x - 32, 64 + 64(8 - y) + 32)
local function centre(x, y) return 64 + 64 * x, 608 - 64 * y end
local grass, wall, path, walker = { 64, 153, 64 }, { 128, 128, 140 }, { 217, 191, 128 }, { 230, 38, 26 }
for _, case in ipairs {
	{ "the start", 1, 2, path }, { "a turn", 8, 5, path }, { "the goal", 12, 8, path },
	{ "a wall", 1, 1, wall }, { "grass off the path", 1, 8, grass }, { "grass the path passes by", 9, 4, grass },
	{ "the walker", 6, 8, walker },
} do
	local x, y = centre(case[2], case[3])
	local colour = case[4]
	-- a ring of pixels around the centre, off the tiles' inner marks
	eq(T.countNear(shot, x + 10, y + 10, x + 12, y + 12, colour[1], colour[2], colour[3], 8), 9, case[1])
end
-- 22 path cells of 64 x 64, less what the walker covers
local tan = T.countNear(shot, 0, 0, 959, 639, path[1], path[2], path[3], 8)
if tan < 21 * 4096 or tan > 22 * 4096 then error("path pixels: " .. tan) end
eq(T.countNear(shot, 0, 0, 95, 639, 0, 0, 0, 0), 96 * 640, "the clear colour left of the map")
