-- The methods every script stream shares, through a memory stream: typed
-- values and their byte layout, partial reads, the format language, seek,
-- copies, and a stream that is not open.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function count(...) return select("#", ...) end
local function pack(...) return { n = select("#", ...), ... } end
local function expectList(actual, expected, what)
	eq(actual.n, expected.n or #expected, what .. ": result count")
	for i = 1, actual.n do eq(actual[i], expected[i], what .. ": result " .. i) end
end

local s = KIVOMemStream.new()
local function fresh(bytes)
	assert(s:open())
	if bytes then s:write(bytes) s:seek(0) end
	return s
end

-- never opened: the detached results, and nothing changes
expectList(pack(s:getString()), { n = 0 }, "getString closed")
expectList(pack(s:getLength()), { n = 0 }, "getLength closed")
expectList(pack(s:getCursor()), { n = 0 }, "getCursor closed")
expectList(pack(s:read()), { n = 2, nil, 0 }, "read closed")
expectList(pack(s:read8(2)), { n = 3, nil, nil, 0 }, "read8 closed")
expectList(pack(s:readFormat("u8,u8")), { n = 3, nil, nil, 0 }, "readFormat closed")
expectList(pack(s:write("abc")), { n = 0 }, "write closed")
eq(s:write8(1), 0, "write8 closed")
eq(s:writeFormat("u8", 1), 0, "writeFormat closed")
expectList(pack(s:seek(1)), { n = 0 }, "seek closed")
expectList(pack(s:flush()), { n = 0 }, "flush closed")
eq(s:open(0, 0), false, "a chunk size of 0")
expectList(pack(s:getLength()), { n = 0 }, "still closed")
eq(KIVOMemStream.DEFAULT_CHUNK_SIZE, 2048, "default chunk size")
eq(KIVOMemStream.SEEK_SET + KIVOMemStream.SEEK_CUR + KIVOMemStream.SEEK_END, 3, "seek origins")

-- typed writes: the bytes each kind leaves, little-endian, saturating
local writes = {
	{ "write8", { 1, 2, 3 }, "\1\2\3" },
	{ "writeU8", { 300, -1, 1.9, "7", -1.5 }, "\44\255\1\7\255" },
	{ "write16", { -2, 70000 }, "\254\255\112\17" },
	{ "writeU16", { 4660 }, "\52\18" },
	{ "write32", { -2147483649, 1e10, 0/0 }, "\0\0\0\128\255\255\255\127\0\0\0\0" },
	{ "writeU32", { -1, 4294967296 + 5, 258 }, "\0\0\0\0\255\255\255\255\2\1\0\0" },
	{ "writeFloat", { 0.5, 1e300 }, "\0\0\0\63\0\0\128\127" },
	{ "writeDouble", { 1 }, "\0\0\0\0\0\0\240\63" },
}
for _, case in ipairs(writes) do
	fresh()
	eq(s[case[1]](s, unpack(case[2])), #case[3], case[1] .. " total")
	eq(s:getString(), case[3], case[1] .. " bytes")
end

-- typed reads of the same layouts
local reads = {
	{ "read8", "\255\1", { -1, 1 } },
	{ "readU8", "\255\1", { 255, 1 } },
	{ "read16", "\254\255\1\2", { -2, 513 } },
	{ "readU16", "\254\255", { 65534 } },
	{ "read32", "\0\0\0\128", { -2147483648 } },
	{ "readU32", "\255\255\255\255\1\2\3\4", { 4294967295, 67305985 } },
	{ "readFloat", "\0\0\0\63", { 0.5 } },
	{ "readDouble", "\0\0\0\0\0\0\240\191", { -1 } },
}
for _, case in ipairs(reads) do
	fresh(case[2])
	local expected = { n = #case[3] + 1, unpack(case[3]) }
	expected[expected.n] = #case[2]
	expectList(pack(s[case[1]](s, #case[3])), expected, case[1])
end

-- short reads: values cut short are nil, their bytes consumed and counted
fresh("\1\2")
expectList(pack(s:read8(3)), { n = 4, 1, 2, nil, 2 }, "read8 past the end")
eq(s:getCursor(), 2, "cursor at the end")
fresh("\1\2\3")
expectList(pack(s:readU32()), { n = 2, nil, 3 }, "readU32 of three bytes")
eq(s:getCursor(), 3, "the three bytes are consumed")
-- a count the script stack cannot hold gives nothing instead of stopping
expectList(pack(s:read8(1e9)), { n = 0 }, "a huge count")
expectList(pack(s:read8(-3)), { n = 1, 0 }, "a negative count is none")

-- raw reads and writes
fresh("abcdef")
s:seek(2)
expectList(pack(s:read()), { n = 2, "cdef", 4 }, "read asks for the whole length")
expectList(pack(s:read(0)), { n = 2, nil, 0 }, "read of 0")
fresh()
eq(s:write("abcdef", 3), 3, "write of the first 3 bytes")
eq(s:write("ab", 10), 2, "write of a short string")
eq(s:write("xy", -1), 0, "write of a negative size")
eq(s:getString(), "abcab", "written")
local big = string.rep("0123456789", 500)
fresh(big)
expectList(pack(s:read(1e15)), { n = 2, big, 5000 }, "an enormous size reads what there is")
s:seek(0)
expectList(pack(s:read(2000)), { n = 2, big:sub(1, 2000), 2000 }, "a read above the stack buffer")

-- the format language
fresh("\1\2\3")
expectList(pack(s:readFormat("u8,u16")), { n = 3, 1, 770, 3 }, "readFormat u8,u16")
fresh("\1\2")
expectList(pack(s:readFormat("u8,u16")), { n = 3, 1, nil, 2 }, "readFormat short")
fresh("\255\254\255\253\255\255\255")
expectList(pack(s:readFormat("8,16,32")), { n = 4, -1, -2, -3, 7 }, "widths without letters are signed")
fresh("\1\0\0\0\0\0\0\0\0\0\240\63\9")
expectList(pack(s:readFormat("u32d")), { n = 3, 1, 1, 12 }, "u32d")
s:seek(0)
expectList(pack(s:readFormat("u64")), { n = 1, 0 }, "u64 names nothing")
fresh(string.rep("\1", 100))
local many = pack(s:readFormat(string.rep("u8", 20000)))
eq(many[many.n], 100, "a format longer than the stack holds stops orderly")
fresh()
eq(s:writeFormat("s8,s16,f", 1, 2, 0.5), 7, "writeFormat total")
eq(s:getString(), "\1\2\0\0\0\0\63", "writeFormat bytes")
fresh()
eq(s:writeFormat("s8,s16,f", 1, 2), 7, "a missing value")
eq(s:getString(), "\1\2\0\0\0\0\0", "is written as 0")
eq(s:writeFormat("x"), 0, "format x")
eq(s:writeFormat("s"), 0, "format s")

-- seek
fresh("abcd")
s:seek(8)
eq(s:getCursor(), 0, "a seek past the end is refused")
s:seek(-4, KIVOMemStream.SEEK_END)
eq(s:getCursor(), 4, "a negative offset from the end stays at the end")
s:seek(2, 7)
eq(s:getCursor(), 0, "another origin goes to 0")
s:seek(1, KIVOMemStream.SEEK_CUR)
s:seek(2, KIVOMemStream.SEEK_CUR)
eq(s:getCursor(), 3, "SEEK_CUR")

-- overwriting in the middle, and getString leaving the cursor alone
fresh()
s:write("abcd")
s:seek(1)
s:write("X")
eq(s:getLength(), 4, "length after overwriting")
eq(s:getCursor(), 2, "cursor after overwriting")
eq(s:getString(), "aXcd", "contents after overwriting")
eq(s:read(1), "c", "a read continues where it was")
s:close()
expectList(pack(s:getString()), { n = 0 }, "getString after close")
fresh("old")
eq(s:open(), true, "reopen")
expectList(pack(s:getString()), { n = 0 }, "reopening discards the contents")

-- copies between streams
local source = KIVOMemStream.new()
source:open()
source:write("x" .. string.rep("y", 3000))
source:seek(1)
fresh()
eq(s:writeStream(source), 3000, "writeStream copies from the source's cursor")
eq(s:getString(), string.rep("y", 3000), "copied bytes")
source:seek(0)
eq(s:writeStream(source, 0), 0, "writeStream of 0 bytes")
eq(s:writeStream(source, 10), 10, "writeStream of a size")
eq(s:writeStream(KIVODataBuffer.new()), 0, "a source that is not a stream")
source:close()
eq(s:writeStream(source), 0, "a closed source")

-- misuse
expectList(pack(s.read8()), { n = 0 }, "no self")
expectList(pack(s.read8(KIVODataBuffer.new())), { n = 0 }, "a self of another class")
expectList(pack(s:readFormat()), { n = 0 }, "readFormat without a format")
expectList(pack(s:write(12)), { n = 0 }, "a number is no string to the signature check")
eq(KIVOMemStream.getClassName(), "KIVOMemStream", "class name")
