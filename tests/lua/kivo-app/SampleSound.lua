-- samples/sound runs headless for three quarters of a second: the music
-- plays on while its group fades, blips come every fifth of a second, and
-- the bars show the volumes where the sample draws them.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local code, out, err, shot = T.runSample("sound", 45)
eq(err, "", "standard error")
eq(code, 0, "exit status")
eq(out, "music group 0.53, music playing true, 4 blips\n", "what it printed")

-- each bar is 600 pixels at full scale, from x = 180, on rows 180 to 220,
-- 300 to 340 and 420 to 460
local function barLength(y, r, g, b) return T.countNear(shot, 0, y, 959, y, r, g, b, 8) end
local group = barLength(200, 77, 128, 255)
if group < 300 or group > 340 then error("the music group's bar: " .. group .. " pixels, about 320 expected") end
eq(barLength(320, 77, 230, 102), 600, "the music channel's bar: playing")
local blip = barLength(440, 255, 153, 26)
if blip < 1 or blip > 600 then error("the blip channel's bar: " .. blip .. " pixels") end
eq(T.countNear(shot, 0, 0, 959, 150, 20, 20, 20, 2), 960 * 151, "the clear colour above the bars")
