-- samples/particles runs headless for a second: the fountain of the
-- description file stands yellow and red over its spring on the left, the
-- scripted sparks spread blue on the right, each only on its side.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local code, out, err, shot = T.runSample("particles", 60)
eq(err, "", "standard error")
eq(code, 0, "exit status")
eq(out, "", "what it printed")

-- warm (the fountain at any age) and blue (sparks at any opacity) pixels
local function warm(r, g, b) return r > 150 and r > b + 80 end
local function blue(r, g, b) return b > 60 and b > r + 30 end
local left, right = { 100, 300, 400, 600 }, { 460, 60, 940, 560 }
local function count(box, test) return T.countWhere(shot, box[1], box[2], box[3], box[4], test) end
for _, case in ipairs {
	{ "the fountain", count(left, warm), 5000 },
	{ "the fountain's young particles", T.countNear(shot, left[1], left[2], left[3], left[4], 255, 230, 51, 30), 400 },
	{ "the sparks", count(right, blue), 1500 },
} do
	if case[2] < case[3] then error(case[1] .. ": " .. case[2] .. " pixels, expected at least " .. case[3]) end
end
eq(count(left, blue), 0, "no sparks on the left")
eq(count(right, warm), 0, "no fountain on the right")
eq(T.countNear(shot, 0, 0, 3, 3, 13, 13, 26, 2), 16, "the clear colour")
