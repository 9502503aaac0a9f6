-- Textures as scripts load them: from a path, an image, a data buffer or a
-- stream (PNG or PVR), the texture methods and constants, the default
-- texture, serialized file textures, and misuse that must change nothing.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function size(texture)
	local width, height = texture:getSize()
	return width .. "x" .. height
end

local function u32(value)
	local bytes = {}
	for i = 1, 4 do
		bytes[i] = value % 256
		value = math.floor(value / 256)
	end
	return string.char(unpack(bytes))
end

-- a PVR file of one level: the header announces the pixels that follow
local function pvr(width, height, pixelType, bits, pixels)
	return u32(52) .. u32(height) .. u32(width) .. u32(0) .. u32(pixelType) .. u32(#pixels) .. u32(bits)
		.. u32(0xFF) .. u32(0xFF00) .. u32(0xFF0000) .. u32(0) .. "PVR!" .. u32(1) .. pixels
end

eq(KIVOTexture.GL_LINEAR, 133, "GL_LINEAR")
eq(KIVOTexture.GL_NEAREST_MIPMAP_LINEAR, 137, "GL_NEAREST_MIPMAP_LINEAR")
eq(KIVOTexture.GL_RGBA8, 90, "GL_RGBA8")

local image = KIVOImage.new()
image:init(4, 2)
image:fillRect(0, 0, 4, 2, 1, 0, 0, 1)
image:writePNG("tile.png")

local texture = KIVOTexture.new()
eq(size(texture), "0x0", "a new texture")
texture:load("tile.png")
eq(size(texture), "4x2", "from a path")
texture:load(image, KIVOImage.TRUECOLOR, "named")
eq(size(texture), "4x2", "from an image")

local buffer = KIVODataBuffer.new()
buffer:load("tile.png")
local fromBuffer = KIVOTexture.new()
fromBuffer:load(buffer)
eq(size(fromBuffer), "4x2", "from a data buffer")
buffer:setString(pvr(8, 4, 0x12, 32, string.rep("\0", 128)))
fromBuffer:load(buffer)
eq(size(fromBuffer), "8x4", "PVR from a data buffer")
-- one byte short of what the header announces: nothing is kept
local short = pvr(8, 4, 0x12, 32, string.rep("\0", 128))
buffer:setString(short:sub(1, #short - 1))
fromBuffer:load(buffer)
eq(size(fromBuffer), "0x0", "a cut PVR file")
buffer:setString("neither PNG, JPEG nor PVR")
fromBuffer:load(buffer)
eq(size(fromBuffer), "0x0", "bytes of no known kind")

local stream = KIVOFileStream.new()
stream:open("tile.png")
local fromStream = KIVOTexture.new()
fromStream:load(stream)
eq(size(fromStream), "4x2", "from a stream")
stream:close()
-- values no texture loads from leave the texture as it was
for _, value in ipairs({ stream, 42, true, {} }) do
	fromStream:load(value)
	eq(size(fromStream), "4x2", "load of a " .. type(value))
end
fromStream:load()
eq(size(fromStream), "4x2", "load of nothing")

fromStream:setFilter(KIVOTexture.GL_NEAREST)
fromStream:setWrap(true)
fromStream:release()
eq(size(fromStream), "0x0", "after release")
eq(fromStream:getAge(), 0, "age of a texture never drawn")

-- misused methods log and change nothing
texture:load("tile.png")
eq(pcall(texture.load, "not a texture", "tile.png"), true, "load on a string")
eq(select("#", texture.getSize(image)), 0, "getSize of the texture base on an image")
texture:setFilter("linear")
eq(size(texture), "4x2", "after misuse")

-- a missing file is reported by its absolute path and loads nothing
texture:load("missing.png")
eq(size(texture), "0x0", "a missing file")

-- the default texture takes any value a texture loads from
local default = KIVOGfxDevice.setDefaultTexture("tile.png")
eq(default:getClassName(), "KIVOTexture", "default texture from a path")
eq(size(default), "4x2", "default texture size")
eq(KIVOGfxDevice.setDefaultTexture("missing.png"), nil, "a missing default")
eq(KIVOGfxDevice.setDefaultTexture(fromBuffer), fromBuffer, "a texture object is stored as it is")

-- a file texture is saved as its path relative to the working directory
texture:load("tile.png")
local text = KIVOSerializer.serializeToString(texture)
T.expectMatch(text, '%[ "mPath" %] = "tile%.png"', "serialized path")
local copy = loadstring(text)()
eq(copy:getClassName(), "KIVOTexture", "deserialized class")
eq(size(copy), "4x2", "deserialized texture loads its file")
local memory = KIVOTexture.new()
memory:load(image)
T.expectMatch(KIVOSerializer.serializeToString(memory), '%[ "mPath" %] = ""', "memory textures save no path")

-- an image texture is an image: its size is the image's before any upload
local canvas = KIVOImageTexture.new()
canvas:init(16, 8)
eq(size(canvas), "16x8", "image texture size")
canvas:fillRect(0, 0, 4, 4, 0, 1, 0, 1)
canvas:invalidate()
canvas:invalidate(0, 0, 4, 4)
canvas:setFilter(KIVOImageTexture.GL_LINEAR)
eq(string.format("%08x", canvas:getColor32(1, 1)), "ff00ff00", "drawing into an image texture")
canvas:release()
eq(size(canvas), "0x0", "release clears the picture")
