-- 10,000 seeks of a script's file a frame, of the kind given after the
-- frames (see FileSeekWork.lua; "zipskip" is "skip" in a deflated entry of
-- a mounted zip, made by python3's zipfile). Prints the seconds of CPU time
-- per frame past the warm-up frames; run as `kivo --no-gl --frames N --step S`.
local frames = tonumber(arg[1])
local kind = arg[2] or "away"
local count = 10000
local here = arg[0]:match("^(.-)[^/]*$")
local secondsPerFrame = assert(loadfile(here .. "FrameClock.lua"))(frames, 5)

local archive, mount
local function placeInZip(path)
	archive, mount = path .. ".zip", path .. ".d"
	assert(os.execute("python3 -c \"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)"
		.. ".write(sys.argv[2], 'data.txt')\" " .. archive .. " " .. path) == 0)
	assert(KIVOFileSystem.mountVirtualDirectory(mount, archive))
	return mount .. "/data.txt"
end
local zipped = kind == "zipskip"
local seekFrame, finish = assert(loadfile(here .. "FileSeekWork.lua"))(count, zipped and "skip" or kind,
	zipped and placeInZip or nil)

local seeks = 0
KIVOCoroutine.new():run(function()
	while true do
		seekFrame()
		seeks = seeks + count
		coroutine.yield()
	end
end)

function onFinish()
	finish()
	if archive then
		KIVOFileSystem.mountVirtualDirectory(mount)
		os.remove(archive)
	end
	assert(seeks >= count * frames, "sought " .. seeks .. " times")
	print(string.format("%.9f", secondsPerFrame()))
end
