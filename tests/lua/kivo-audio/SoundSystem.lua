-- Sounds as scripts meet them in a stepped run: a sound ends in frame time,
-- music is scaled by its own volume, and misuse raises nothing.
local T = require "KivoScriptTest"
local eq = T.expectEqual

-- a 0.5 s, 8 kHz mono 16-bit WAV of a square wave, written by hand
local function u32(n)
	return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216) % 256)
end
local function u16(n) return string.char(n % 256, math.floor(n / 256) % 256) end
local samples = {}
for i = 1, 4000 do samples[i] = (i % 20 < 10) and u16(8000) or u16(65536 - 8000) end
samples = table.concat(samples)
T.writeFile("square.wav", "RIFF" .. u32(36 + #samples) .. "WAVEfmt " .. u32(16) .. u16(1) .. u16(1) .. u32(8000)
	.. u32(16000) .. u16(2) .. u16(16) .. "data" .. u32(#samples) .. samples)
T.writeFile("words.ogg", "not a sound at all\n")

local player = [[
KIVOFmodStudio.init()
sound = KIVOFmodStudioSound.new()
sound:loadSFX("square.wav")
channel = KIVOFmodStudioChannel.new()
channel:play(sound)
function onFinish() print(channel:isPlaying()) end
]]
-- 0.1 s frames: still sounding after 0.4 s, over after 0.5 s
for frames, expected in pairs { [4] = "true\n", [5] = "false\n" } do
	local status, out = T.run("--no-gl --frames " .. frames .. " --step 0.1 %s", player)
	eq(status, 0, "exit status")
	eq(out, expected, frames .. " frames")
end

-- the pitch is the rate: twice as fast, over in half the time
local status, out = T.run("--no-gl --frames 3 --step 0.1 %s", player:gsub("channel:play", "channel:setPitch(2) channel:play"))
eq(out, "false\n", "at pitch 2")

-- a file that is no sound: one line while logging, an empty sound played silently
status, out = T.run("--no-gl --step 0.1 %s", [[
KIVOFmodStudio.init()
KIVOFmodStudio.setLogEnabled()
local sound = KIVOFmodStudioSound.new()
sound:load("words.ogg")
local channel = KIVOFmodStudioChannel.new()
channel:play(sound)
print(channel:isPlaying())
]])
eq(out, "FMOD Error: Unsupported file or audio format.\nfalse\n", "a text file")

-- misuse: wrong argument kinds, methods on the wrong object, by hand
KIVOFmodStudio.init()
local channel = KIVOFmodStudioChannel.new()
local sound = KIVOFmodStudioSound.new()
channel:play("square.wav")
channel:play(channel)
sound:load(channel)
sound:load(42)
sound.load(channel, "square.wav")
channel.play(sound, sound)
KIVOFmodStudio.init("many")
eq(channel:isPlaying(), false, "nothing played")
sound:load("square.wav")
channel:setLooping(true)
channel:play(sound)
eq(channel:isPlaying(), true, "a loop plays")
getmetatable(sound).__gc(sound)
sound = nil
collectgarbage()
eq(channel:getVolume(), 1, "the stored volume")
