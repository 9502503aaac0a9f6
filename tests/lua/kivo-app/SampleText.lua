-- samples/text runs headless: styles and colours from the markup in the
-- heading, the second box on its second page, and the digits of the bitmap
-- font it makes, in their style's colour.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local code, out, err, shot = T.runSample("text", 3)
eq(err, "", "standard error")
eq(code, 0, "exit status")
eq(out, "more than one page\ttrue\n", "what it printed")

local function count(box, colour, tolerance)
	return T.countNear(shot, box[1], box[2], box[3], box[4], colour[1], colour[2], colour[3], tolerance or 40)
end
local heading, left, right = { 40, 20, 920, 120 }, { 40, 170, 460, 290 }, { 500, 170, 920, 290 }
local white = { 255, 255, 255 }
eq(count({ 0, 0, 3, 3 }, { 26, 26, 51 }, 2), 16, "the clear colour")
for _, case in ipairs {
	{ "the title style", heading, { 255, 217, 51 }, 200 },
	{ "the soft style", heading, { 153, 179, 255 }, 40 },
	{ "orange", heading, { 255, 136, 0 }, 40 },
	{ "green", heading, { 68, 255, 68 }, 40 },
	{ "the first page's last line", { 40, 250, 460, 290 }, white, 100 },
	{ "the second page", { 500, 170, 920, 230 }, white, 100 },
	{ "the bitmap font's digits", { 40, 400, 300, 470 }, { 77, 255, 128 }, 2000 },
} do
	local n = count(case[2], case[3])
	if n < case[4] then error(case[1] .. ": " .. n .. " pixels, expected at least " .. case[4]) end
end
eq(count({ 500, 240, 920, 290 }, white), 0, "the second page: two lines")
eq(count(left, { 77, 255, 128 }, 10) + count(right, { 77, 255, 128 }, 10), 0, "the digits only where their box is")
