-- A stream over a data buffer: reads and writes in place within its bytes,
-- the buffer kept alive while open, and locked only for each read and write,
-- so the buffer's own methods go on while a stream is open.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function pack(...) return { n = select("#", ...), ... } end
local function count(...) return select("#", ...) end

local buffer = KIVODataBuffer.new()
buffer:setString("abc")
local stream = KIVODataBufferStream.new()
eq(stream:open(buffer), true, "open")
local values = pack(stream:readU8(3))
eq(values[1] .. "," .. values[2] .. "," .. values[3] .. "," .. values[4], "97,98,99,3", "three bytes")
values = pack(stream:readU8())
eq(values[1], nil, "a fourth read")
eq(values[2], 0, "reads no bytes")

-- the buffer is not held between calls: its methods go on, and the stream
-- sees the bytes as they stand at each call
eq(buffer:getSize(), 3, "getSize while open")
eq(buffer:getString(), "abc", "getString while open")
eq(KIVODataBuffer.toCppHeader(buffer, "X"):match("0x61, 0x62, 0x63,"), "0x61, 0x62, 0x63,", "toCppHeader while open")
local second = KIVODataBufferStream.new()
eq(second:open(buffer), true, "a second stream on the same buffer")
eq(second:read(), "abc", "the second stream reads")
second:close()

-- writes overwrite in place and stop at the buffer's size
stream:seek(1)
eq(stream:write("XYZW"), 2, "a write stops at the end")
eq(stream:writeU16(1), 0, "nothing past the end")
stream:close()
eq(buffer:getString(), "aXY", "written in place")
eq(buffer:getSize(), 3, "the size is unchanged")
stream:close()

-- the stream follows the buffer as it is at each open
buffer:setString("longer contents")
stream:open(buffer)
eq(stream:getLength(), 15, "the length of the changed buffer")
eq(stream:read(), "longer contents", "its bytes")
-- another argument closes the buffer open before and opens nothing
eq(count(stream:open(KIVOMemStream.new())), 0, "open with a memory stream")
eq(count(stream:getLength()), 0, "closed")
eq(buffer:getSize(), 15, "the buffer is free again")
eq(count(stream:open()), 0, "open without a buffer")

local empty = KIVODataBuffer.new()
stream:open(empty)
eq(stream:getLength(), 0, "an empty buffer")
stream:close()

-- an open stream keeps a buffer the script dropped
do
	local kept = KIVODataBuffer.new()
	kept:setString("kept alive")
	stream:open(kept)
end
collectgarbage()
collectgarbage()
eq(stream:read(), "kept alive", "the dropped buffer")
stream:close()

-- a stream collected while open lets go of the lock
do
	local dropped = KIVODataBufferStream.new()
	dropped:open(buffer)
end
collectgarbage()
collectgarbage()
eq(buffer:getSize(), 15, "the lock went with the stream")
