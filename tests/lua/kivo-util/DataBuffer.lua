-- The data buffer as scripts use it: string and buffer forms of the codecs,
-- the C header dump, contents, files and inflate modes.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function count(...) return select("#", ...) end

-- class functions on strings: a new string, nothing for an empty one
local text = "any carnal pleasure\0with a zero"
eq(KIVODataBuffer.base64Encode("ab"), "YWI=", "base64Encode")
eq(KIVODataBuffer.base64Decode("YWI="), "ab", "base64Decode")
eq(KIVODataBuffer.hexEncode("\255\0J"), "ff004a", "hexEncode")
eq(KIVODataBuffer.hexDecode("FF004a"), "\255\0J", "hexDecode")
eq(KIVODataBuffer.inflate(KIVODataBuffer.deflate(text)), text, "deflate then inflate")
eq(KIVODataBuffer.inflate(KIVODataBuffer.deflate(text, 1, 15), 15), text, "zlib-wrapped round trip")
for _, name in ipairs { "base64Encode", "base64Decode", "hexEncode", "hexDecode", "deflate", "inflate" } do
	eq(count(KIVODataBuffer[name]("")), 0, name .. " of an empty string")
	eq(count(KIVODataBuffer[name](42)), 0, name .. " of a number")
end
-- input the codec refuses gives nothing rather than made-up bytes
eq(count(KIVODataBuffer.base64Decode("YQ==YWJj")), 0, "base64 padding inside")
eq(count(KIVODataBuffer.hexDecode("abc")), 0, "odd hex")
eq(count(KIVODataBuffer.inflate("not deflate data")), 0, "inflate of other bytes")
eq(count(KIVODataBuffer.deflate("x", 99)), 0, "a level zlib refuses")
-- a refused inflate says why once, in the buffer's words, for either form
for _, form in ipairs { "KIVODataBuffer.inflate('not deflate data')",
	"local b = KIVODataBuffer.new() b:setString('not deflate data') b:inflate()" } do
	local code, out, err = T.run("%s", form)
	eq(code, 0, form .. ": exit status")
	eq(out, "KIVODataBuffer: the bytes are not whole deflate data for these window bits\n", form .. ": one message")
	eq(err, "", form .. ": standard error")
end

-- buffer forms work in place and return nothing
local buffer = KIVODataBuffer.new()
eq(buffer:getSize(), 0, "new buffer size")
eq(buffer:getString(), "", "new buffer string")
buffer:setString(text)
eq(buffer:getSize(), #text, "zero bytes count")
eq(count(buffer:base64Encode("hello")), 0, "buffer form returns nothing")
eq(buffer:getString(), "aGVsbG8=", "the string replaced the contents first")
buffer:base64Decode()
eq(buffer:getString(), "hello", "decoded in place")
buffer:hexEncode()
buffer:hexDecode()
eq(buffer:getString(), "hello", "hex round trip")
buffer:setString(text)
buffer:deflate()
buffer:inflate()
eq(buffer:getString(), text, "deflate round trip in place")
local empty = KIVODataBuffer.new()
empty:deflate()
eq(empty:getString(), "\3\0", "an empty raw deflate stream")
-- a failed decode keeps what the buffer held
buffer:setString("plain, not base64!")
buffer:base64Decode()
eq(buffer:getString(), "plain, not base64!", "failed decode keeps the bytes")
buffer:inflate()
eq(buffer:getString(), "plain, not base64!", "failed inflate keeps the bytes")
buffer:clear()
eq(buffer:getSize(), 0, "clear")

-- the C header dump
local function header(values, columns)
	return "#ifndef _X_H\n#define _X_H\n\n#define X_SIZE " .. string.format("0x%08X", #values) .. "\n\n"
		.. "unsigned char X [] = {\n\t" .. columns .. "};\n\n#endif\n"
end
eq(KIVODataBuffer.toCppHeader("abc", "X"), header("abc", "0x61, 0x62, 0x63,\n"), "three bytes")
eq(KIVODataBuffer.toCppHeader("a", "X"), header("a", "0x61,"), "one byte runs into the brace")
local twelve = string.rep("\1", 12)
local row = string.rep("0x01, ", 11) .. "0x01,"
eq(KIVODataBuffer.toCppHeader(twelve, "X"), header(twelve, row .. "\n"), "twelve bytes")
eq(KIVODataBuffer.toCppHeader(twelve .. "\2", "X"), header(twelve .. "\2", row .. "\n\t0x02,"), "thirteen bytes")
eq(KIVODataBuffer.toCppHeader("ab", "X", 1), header("ab", "0x61,\n\t0x62,"), "one column")
eq(count(KIVODataBuffer.toCppHeader("abc", "")), 0, "empty name")
eq(count(KIVODataBuffer.toCppHeader({}, "X")), 0, "neither string nor buffer")
buffer:setString("abc")
eq(KIVODataBuffer.toCppHeader(buffer, "X"), header("abc", "0x61, 0x62, 0x63,\n"), "a buffer")
eq(buffer:getSize(), 3, "the buffer is usable after its dump")

-- files and inflate modes
buffer:setString(text)
eq(buffer:save("out/saved.bin"), true, "save into a new folder")
local loaded = KIVODataBuffer.new()
eq(loaded:load("out/saved.bin"), true, "load")
eq(loaded:getString(), text, "loaded bytes")
eq(loaded:load("out/missing.bin"), false, "load of a missing file")
eq(loaded:getString(), text, "a missing file keeps the contents")

local packed = KIVODataBuffer.deflate(text)
local modes = {
	{ "a.gz", KIVODataBuffer.INFLATE_ON_EXT, text },
	{ "b.ZIP", KIVODataBuffer.INFLATE_ON_EXT, text },
	{ "c.GZ", 7, text },
	{ "d.gzip", KIVODataBuffer.INFLATE_ON_EXT, packed },
	{ "zip", KIVODataBuffer.INFLATE_ON_EXT, packed },
	{ "e.bin", KIVODataBuffer.FORCE_INFLATE, text },
	{ "f.gz", KIVODataBuffer.NO_INFLATE, packed },
}
for _, case in ipairs(modes) do
	buffer:setString(packed)
	assert(buffer:save(case[1]))
	eq(loaded:load(case[1], case[2]), true, case[1] .. " loads")
	eq(loaded:getString(), case[3], case[1] .. " contents")
end
-- forcing inflation of bytes that are not deflate data fails and keeps them
buffer:setString("plain text")
buffer:save("plain.txt")
eq(loaded:load("plain.txt", KIVODataBuffer.FORCE_INFLATE), false, "forced inflate of plain text")
eq(loaded:getString(), "plain text", "the file's bytes stay")

-- misuse: wrong self, missing arguments, constants
eq(count(buffer.getSize()), 0, "getSize without self")
eq(count(buffer.setString(buffer)), 0, "setString without a string")
eq(count(buffer:load()), 0, "load without a name")
eq(count(buffer:loadAsync("x", buffer, function() end)), 0, "loadAsync without a task queue")
eq(KIVODataBuffer.NO_INFLATE + KIVODataBuffer.FORCE_INFLATE + KIVODataBuffer.INFLATE_ON_EXT, 3, "constants")
eq(KIVODataBuffer.getClassName(), "KIVODataBuffer", "class name")
eq(buffer:getClassName(), "KIVODataBuffer", "instance class name")

-- files made by other tools: a gzip file and names with odd characters
assert(os.execute("python3 -c \"import gzip; open('made by gzip.gz', 'wb').write(gzip.compress(b'gzip text'))\"") == 0)
eq(loaded:load("made by gzip.gz", KIVODataBuffer.INFLATE_ON_EXT, 31), true, "a gzip file with gzip window bits")
eq(loaded:getString(), "gzip text", "its text")
eq(loaded:load("made by gzip.gz", KIVODataBuffer.INFLATE_ON_EXT), false, "the gzip header is no raw deflate data")
eq(loaded:getString():sub(1, 2), "\31\139", "the file's bytes stay")
buffer:setString("odd")
eq(buffer:save("ünï cödé/ with  spaces .bin"), true, "save under odd characters")
eq(T.readFile("ünï cödé/ with  spaces .bin"), "odd", "the host file")
eq(loaded:load("ünï cödé/ with  spaces .bin"), true, "load under odd characters")
eq(loaded:getString(), "odd", "loaded")
os.execute("mkdir -p folder")
eq(loaded:load("folder"), false, "a folder is no file to load")
eq(buffer:save("folder"), false, "nor to save over")
