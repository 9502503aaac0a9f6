-- Movies over the game, headless and stepped: the picture covers the view,
-- aspect fit on black, until the movie ends, fails or is stopped.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

-- tiny movies: five frames of one colour unless given, at ten frames a
-- second unless given, 4:3; Theora in Ogg unless an encoder and a muxer are given
local function makeMovie(path, pattern, rate, encodeAndMux, frames)
	local command = string.format("gst-launch-1.0 -q videotestsrc num-buffers=%d pattern=%s ! "
		.. "video/x-raw,width=64,height=48,framerate=%s ! %s ! filesink location=%s", frames or 5, pattern, rate or "10/1",
		encodeAndMux or "theoraenc ! oggmux", path)
	assert(os.execute(command) == 0, command)
end

-- the colour at a screenshot point, by name: what covers it
local function colourName(packed)
	local r, g, b = packed % 256, math.floor(packed / 256) % 256, math.floor(packed / 65536) % 256
	local function near(x, y, z) return math.abs(r - x) < 24 and math.abs(g - y) < 24 and math.abs(b - z) < 24 end
	if near(255, 0, 0) then return "red" end
	if near(0, 0, 255) then return "blue" end
	if near(0, 0, 0) then return "black" end
	if near(0, 255, 0) then return "game" end
	return string.format("%08x", packed)
end

-- a game whose clear colour is green, with `body` in its main.lua; `atFrame`
-- maps a frame number to Lua run right after that frame's update. Views
-- are 3:2, 960 x 640 unless a smaller size keeps the run short.
local function runGame(name, body, frames, atFrame, width, clock)
	width = width or 240
	local height = width * 2 / 3
	local calls = {}
	for frame, code in pairs(atFrame or {}) do calls[#calls + 1] = string.format("[%d] = function() %s end,", frame, code) end
	local game = T.makeGame(scratch .. "/" .. name, { ["main.lua"] = [[
KIVOGfxDevice.setClearColor(0, 1, 0, 1)
local atFrame = { ]] .. table.concat(calls, "\n") .. [[ }
local frame = 0
KIVOGfxDevice.getFrameBuffer():onRender(function()
	frame = frame + 1
	if atFrame[frame] then atFrame[frame]() end
end)
]] .. body .. [[

function onFinish()
	local shot = KIVOImage.new()
	shot:load(arg[1])
	local out = {}
	local w, h = shot:getSize()
	for _, point in ipairs { { w / 2, h / 2 }, { w / 2, 2 }, { w / 48, h / 2 }, { w - w / 48, h / 2 } } do
		out[#out + 1] = shot:getColor32(point[1], point[2])
	end
	print("shot " .. table.concat(out, " "))
end
]] })
	for _, movie in ipairs { "red.ogv", "blue.ogv", "slow.ogv", "part2.mkv", "part2.mp4" } do
		os.execute(string.format("cp '%s/%s' '%s/'", scratch, movie, game))
	end
	local code, out, err = T.run(string.format("--headless --size %dx%d %s --frames %d --screenshot %s/shot.png %s %s/shot.png",
		width, height, clock or "--step 0.1", frames, game, game, game))
	eq(code, 0, name .. ": exit status")
	eq(err, "", name .. ": standard error")
	local centre, top, left, right = out:match("shot (%d+) (%d+) (%d+) (%d+)")
	assert(centre, name .. ": no screenshot colours in " .. out)
	return { centre = colourName(tonumber(centre)), top = colourName(tonumber(top)), left = colourName(tonumber(left)),
		right = colourName(tonumber(right)) }, out
end

local function expectPicture(picture, centre, sides, what)
	eq(picture.centre .. " " .. picture.top, centre .. " " .. centre, what .. ": the centre and the top edge")
	eq(picture.left .. " " .. picture.right, sides .. " " .. sides, what .. ": the sides")
end

makeMovie(scratch .. "/red.ogv", "red")
makeMovie(scratch .. "/blue.ogv", "blue")
makeMovie(scratch .. "/slow.ogv", "red", "1/1")
-- MPEG-4 part 2 as GStreamer's own encoder muxes it: pictures stamped all
-- at 0, or near 2^63 ns
makeMovie(scratch .. "/part2.mkv", "red", nil, "avenc_mpeg4 ! matroskamux")
makeMovie(scratch .. "/part2.mp4", "red", nil, "avenc_mpeg4 ! mp4mux", 50)

-- play right after init: a 4:3 picture fills the 640 rows of a 960 x 640
-- view and leaves black bars of about 53 columns on each side; listeners
-- are never kept
local playing, out = runGame("playing", [[
KIVOMoviePlayer.setListener(0, function() print("called") end)
KIVOMoviePlayerIOS.setListener(7, function() print("called") end)
KIVOMoviePlayerIOS.init("red.ogv")
KIVOMoviePlayerIOS.play()
]], 3, nil, 960)
expectPicture(playing, "red", "black", "playing")
eq(out:find("called"), nil, "setListener keeps nothing")

-- pictures without usable times are shown in turn at the stream's rate
-- (the MP4's stream says 40 a second: it has 50)
for _, movie in ipairs { "part2.mkv", "part2.mp4" } do
	expectPicture(runGame("stamps-" .. (movie:gsub("%.", "-")), 'KIVOMoviePlayerIOS.init("' .. movie .. '") KIVOMoviePlayerIOS.play()', 3),
		"red", "black", movie .. " without usable times")
end

-- on the real clock, a few quick frames show the movie's first picture
expectPicture(runGame("realtime", 'KIVOMoviePlayerIOS.init("slow.ogv") KIVOMoviePlayerIOS.play()', 2, nil, 240, ""),
	"red", "black", "on the real clock")

-- the five frames end at half a second: the game's own picture is back
expectPicture(runGame("ended", 'KIVOMoviePlayerIOS.init("red.ogv") KIVOMoviePlayerIOS.play()', 8), "game", "game", "after the end")

-- paused, the picture stays and the end no longer closes it
expectPicture(runGame("paused", 'KIVOMoviePlayerIOS.init("red.ogv") KIVOMoviePlayerIOS.play()', 10,
	{ [2] = "KIVOMoviePlayerIOS.pause()" }), "red", "black", "paused past the end")
-- play resumes, and the end closes again
expectPicture(runGame("resumed", 'KIVOMoviePlayerIOS.init("red.ogv") KIVOMoviePlayerIOS.play()', 10,
	{ [2] = "KIVOMoviePlayerIOS.pause()", [4] = "KIVOMoviePlayerIOS.play()" }), "game", "game", "resumed to its end")
-- stop from paused takes the cover away
expectPicture(runGame("stopped", 'KIVOMoviePlayerIOS.init("red.ogv") KIVOMoviePlayerIOS.play()', 4,
	{ [2] = "KIVOMoviePlayerIOS.pause()", [3] = "KIVOMoviePlayerIOS.stop()" }), "game", "game", "stopped while paused")

-- init twice: one player, the second movie
expectPicture(runGame("twice", 'KIVOMoviePlayerIOS.init("red.ogv") KIVOMoviePlayerIOS.init("blue.ogv") KIVOMoviePlayerIOS.play()', 3),
	"blue", "black", "init twice")

-- a movie inside a mounted zip archive plays
os.execute(string.format("cd '%s' && python3 -c \"import zipfile; z = zipfile.ZipFile('movies.zip', 'w'); "
	.. "z.write('red.ogv', 'clips/red.ogv'); z.close()\"", scratch))
expectPicture(runGame("zipped", string.format([[
assert(KIVOFileSystem.mountVirtualDirectory("pack", "%s/movies.zip"))
KIVOMoviePlayerIOS.init("pack/clips/red.ogv")
KIVOMoviePlayerIOS.play()
]], scratch), 3), "red", "black", "from a mounted archive")

-- a camera is refused, and a missing, undecodable or folder movie closes
-- the player: never a black cover over the game
for _, case in ipairs {
	{ "camera", "v4l2:///dev/video0", "is not played: only paths" },
	{ "missing", "missing.ogv", "is not played: the movie file does not open" },
	{ "undecodable", "bad.ogv", "the movie failed" },
	{ "folder", "folder.ogv", "" },
} do
	local picture, log = runGame(case[1], string.format([[
local bad = io.open("bad.ogv", "wb") bad:write(string.rep("not a movie\n", 100)) bad:close()
os.execute("mkdir -p folder.ogv")
KIVOMoviePlayerIOS.init(%q)
KIVOMoviePlayerIOS.play()
]], case[2]), 4)
	expectPicture(picture, "game", "game", case[1])
	match(log, "KIVOMoviePlayerIOS: [^\n]*" .. case[3]:gsub("%p", "%%%0"), case[1] .. ": the log")
end
