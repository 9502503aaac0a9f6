-- Images as scripts use them: constants, defaults of the methods, methods
-- that return a new image, PNG files and data buffers, and misuse that
-- must log and change nothing.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function count(...) return select("#", ...) end
local function hex(color) return string.format("%08x", color) end

eq(KIVOImage.TRUECOLOR + KIVOImage.PREMULTIPLY_ALPHA + KIVOImage.POW_TWO + KIVOImage.QUANTIZE, 15, "transform flags")
eq(KIVOImage.COLOR_FMT_RGBA_8888, 5, "colour format constant")
eq(KIVOImage.PIXEL_FMT_INDEX_8, 2, "pixel format constant")
eq(KIVOImage.FILTER_NEAREST, 1, "filter constant")

-- a new image is empty; init defaults to RGBA_8888
local image = KIVOImage.new()
eq(image:getFormat(), 6, "no colour format yet")
image:init(3, 2)
eq(image:getFormat(), KIVOImage.COLOR_FMT_RGBA_8888, "init's default format")
-- alpha defaults to 1
image:setRGBA(0, 0, 1, 0.5, 0)
eq(hex(image:getColor32(0, 0)), "ff007fff", "setRGBA defaults")
local r, g, b, a = image:getRGBA(0, 0)
eq(r, 1, "red")
eq(math.floor(g * 255 + 0.5), 127, "green")
eq(b, 0, "blue")
eq(a, 1, "alpha")
image:setColor32(2, 1, 0x80402010)
eq(hex(image:getColor32(2, 1)), "80402010", "setColor32")
image:fillRect(1, 0, 2, 2, 0, 0, 1)
eq(hex(image:getColor32(1, 1)), "00ff0000", "fillRect with the alpha default")

-- methods that make a new image leave the receiver as it was
local copy = image:copy()
eq(copy:compare(image), true, "a copy compares equal")
copy:setColor32(0, 0, 0)
eq(hex(image:getColor32(0, 0)), "ff007fff", "the copy has its own pixels")
local grey = image:convertColors(KIVOImage.COLOR_FMT_A_8)
eq(grey:getFormat(), KIVOImage.COLOR_FMT_A_8, "convertColors")
eq(image:getFormat(), KIVOImage.COLOR_FMT_RGBA_8888, "the receiver keeps its format")
local big = image:resize(6, 4, KIVOImage.FILTER_NEAREST)
eq(count(big:getSize()), 2, "getSize gives two values")
eq(select(1, big:getSize()) * 10 + select(2, big:getSize()), 64, "resize")
eq(hex(big:getColor32(1, 1)), "ff007fff", "resize by nearest repeats pixels")
local padded = image:padToPow2()
eq(select(1, padded:getSize()) * 10 + select(2, padded:getSize()), 42, "padToPow2")
local canvas = image:resizeCanvas(5, 5)
eq(select(1, canvas:getSize()) * 10 + select(2, canvas:getSize()), 55, "resizeCanvas (width, height)")
local moved = image:resizeCanvas(-1, -1, 3, 3)
eq(select(1, moved:getSize()) * 10 + select(2, moved:getSize()), 44, "resizeCanvas (rectangle)")
eq(hex(moved:getColor32(1, 1)), "ff007fff", "the source sits at minus the rectangle's corner")
eq(select(1, image:getSize()) * 10 + select(2, image:getSize()), 32, "the receiver keeps its size")

-- copyRect's destination defaults to the source rectangle's size
local target = KIVOImage.new()
target:init(4, 4)
target:copyRect(image, 0, 0, 1, 1, 2, 3)
eq(hex(target:getColor32(2, 3)), "ff007fff", "copyRect default destination")
eq(hex(target:getColor32(3, 3)), "00000000", "one pixel only")
target:copyBits(image, 2, 1, 0, 0, 1, 1)
eq(hex(target:getColor32(0, 0)), "80402010", "copyBits")

-- a PNG round trip through a file and through a data buffer
image:writePNG("round.png")
local loaded = KIVOImage.new()
loaded:load("round.png")
for y = 0, 1 do
	for x = 0, 2 do
		eq(hex(loaded:getColor32(x, y)), hex(image:getColor32(x, y)), "pixel " .. x .. "," .. y .. " after load")
	end
end
local buffer = KIVODataBuffer.new()
buffer:load("round.png")
local fromBuffer = KIVOImage.new()
fromBuffer:loadFromBuffer(buffer, KIVOImage.PREMULTIPLY_ALPHA + KIVOImage.POW_TWO)
eq(select(1, fromBuffer:getSize()) * 10 + select(2, fromBuffer:getSize()), 42, "loadFromBuffer with POW_TWO")
eq(hex(fromBuffer:getColor32(2, 1)), "80201008", "loadFromBuffer premultiplies")
-- the buffer is free again afterwards
buffer:setString("changed")
eq(buffer:getString(), "changed", "the buffer's lock was let go")

-- misuse logs and changes nothing; runs in a runner of its own to see the log
local code, out = T.run("%s", [[
local image = KIVOImage.new()
image:init(2, 2)
print("compare", image:compare(KIVODataBuffer.new()))
image:copyBits(KIVODataBuffer.new(), 0, 0, 0, 0, 1, 1)
image:loadFromBuffer(image)
print("size", image:getSize())
image.getSize(42)
KIVOImage.new():init(65536, 65536)
local noFormat = KIVOImage.new()
noFormat:init(20000, 20000, 6)
print("no such format", noFormat:getSize())
print("converted", image:convertColors(6):getSize())
print("resized", KIVOImage.new():resize(20000, 20000):getSize())
noFormat:fillRect(0, 0, 20000, 20000, 1, 1, 1, 1)
print("padded", noFormat:padToPow2():getSize())
KIVOImage.new():writePNG("empty.png")
image:load(".")
print("after load", image:getSize())
image:writePNG("round.png/inside.png")
local buffer = KIVODataBuffer.new()
buffer:setString("\137PNG\r\n\26\n but nothing more")
image:loadFromBuffer(buffer)
print("bad data", image:getSize())
]])
eq(code, 0, "misuse runs to the end")
T.expectMatch(out, "Bad cast at position 2: unexpected 'KIVODataBuffer'", "compare logs its argument")
T.expectMatch(out, "compare\tfalse\n", "compare with something else is false")
T.expectMatch(out, "size\t2\t2\n", "loadFromBuffer of an image does nothing")
T.expectMatch(out, "PNG not written: the image has no picture", "an empty image is not written")
T.expectMatch(out, "no picture of 65536 x 65536", "init reports a size it refuses")
T.expectMatch(out, "no picture in colour format 6: there is no such format\n", "init reports a format it refuses")
T.expectMatch(out, "no such format\t0\t0\n", "and leaves the image empty")
T.expectMatch(out, "converted\t0\t0\n", "nor does a conversion to it make one")
T.expectMatch(out, "resized\t0\t0\n", "nor a resize of an empty image")
T.expectMatch(out, "padded\t0\t0\n", "an empty image pads to an empty one")
T.expectMatch(out, "Couldn't open file: '%.'", "a folder does not load")
T.expectMatch(out, "after load\t0\t0\n", "a failed load leaves the image empty")
T.expectMatch(out, "Couldn't open file: 'round.png/inside.png'", "writePNG reports a file it cannot make")
T.expectMatch(out, "PNG data not loaded: ", "a damaged PNG is reported")
T.expectMatch(out, "bad data\t0\t0\n", "and loads nothing")
