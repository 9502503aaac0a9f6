-- The main job's game (samples/game) runs headless: a tap on the spark
-- where it starts catches it, and the last frame shows the layer's sprites
-- over the clear colour: the spark and one bar for the catch.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local root = arg[0]:match("^(.*)/tests/lua/kivo%-app/[^/]*$")
local game = root .. "/samples/game"

local check = T.makeGame(scratch .. "/check", { ["main.lua"] = [[
local shot = KIVOImage.new()
shot:load(arg[1])
print("size", shot:getSize())
for _, point in ipairs { { 2, 2 }, { 24, 620 }, { 810, 280 } } do
	print(point[1], point[2], string.format("%08x", shot:getColor32(point[1], point[2])))
end
-- the spark's core, wherever it has got to
local core, left, top = 0, 960, 640
for y = 0, 639, 2 do
	for x = 0, 959, 2 do
		if shot:getColor32(x, y) == 0xff33bfff then
			core = core + 1
			left, top = math.min(left, x), math.min(top, y)
		end
	end
end
print("core", core > 100, left > 480, top < 320)
]] })

local code, out, err = T.run("--headless --frames 8 --step 0.05 --touch 1:1:720:160:1 --touch 2:1:720:160:0 "
	.. "--screenshot " .. scratch .. "/game.png " .. game)
T.expectEqual(err, "", "the game: standard error")
T.expectEqual(code, 0, "the game: exit status")
-- the game's own lines, without the engine's status log of its textures
local printed = out:gsub("TEXTURE: [^\n]*\n", "")
T.expectEqual(printed, "caught the spark\t1\nsession ends with 1 caught\n", "the game: what it printed")

code, out, err = T.run("--headless --no-gl --frames 1 " .. check .. " " .. scratch .. "/game.png")
T.expectEqual(code, 0, "the picture: exit status")
-- the background in the corner, the bar of the catch down left, a star
-- that has not twinkled yet (dim, its tint blended over the background),
-- the spark's core near where it was caught (it has begun to move on)
local lines = {}
for line in out:gmatch("[^\n]+") do lines[#lines + 1] = line end
T.expectEqual(lines[1], "size\t960\t640", "the picture: size")
T.expectEqual(lines[2], "2\t2\tff26110c", "the picture: background")
T.expectEqual(lines[3], "24\t620\tff7fe54c", "the picture: the catch's bar")
T.expectEqual(lines[4], "810\t280\tff7d5144", "the picture: a dim star")
T.expectEqual(lines[5], "core\ttrue\ttrue\ttrue", "the picture: the spark, up right where it was caught")
