-- File streams over host files: the six modes, failures, reopening.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function count(...) return select("#", ...) end
local hostRead, hostWrite = T.readFile, T.writeFile

local F = KIVOFileStream
eq(F.APPEND .. F.READ .. F.READ_WRITE .. F.READ_WRITE_AFFIRM .. F.READ_WRITE_NEW .. F.WRITE, "012345", "modes")
local stream = F.new()

-- what each mode does to a missing and to an existing file
local modes = {
	-- mode, opens a missing file, contents after writing "XY" at the start of "abcd" (nil: refused)
	{ F.APPEND, true, "abcdXY" },
	{ F.READ, false, nil },
	{ F.READ_WRITE, false, "XYcd" },
	{ F.READ_WRITE_AFFIRM, true, "XYcd" },
	{ F.READ_WRITE_NEW, true, "XY" },
	{ F.WRITE, false, "XYcd" },
}
for _, case in ipairs(modes) do
	local name = "mode" .. case[1]
	os.remove(name)
	eq(stream:open(name, case[1]), case[2], name .. " of a missing file")
	stream:close()
	eq(hostRead(name) ~= nil, case[2], name .. " made the file")
	hostWrite(name, "abcd")
	eq(stream:open(name, case[1]), true, name .. " of an existing file")
	local written = stream:write("XY")
	stream:close()
	eq(hostRead(name), case[3] or "abcd", name .. " contents")
	eq(written, case[3] and 2 or 0, name .. " bytes written")
end

-- reading back, the default mode, folders made on the way
eq(stream:open("deep/er/file.bin", F.READ_WRITE_AFFIRM), true, "affirm makes folders")
stream:writeFormat("u32,d", 7, 2.5)
eq(stream:getLength(), 12, "length grows with writes")
stream:seek(0)
local a, b, total = stream:readFormat("u32,d")
eq(a .. "," .. b .. "," .. total, "7,2.5,12", "read back")
stream:close()
eq(stream:open("deep/er/file.bin"), true, "default mode reads")
eq(stream:write("no"), 0, "READ does not write")
eq(stream:read(4), "\7\0\0\0", "READ reads")

-- failures: a missing file, other modes, no name
eq(stream:open("missing.txt"), false, "missing file")
eq(count(stream:getLength()), 1, "a failed open stays attached")
eq(stream:read(), nil, "and reads nothing")
eq(stream:open("mode1", 6), false, "mode 6")
eq(stream:open("never", -1), false, "a negative mode is no mode")
eq(hostRead("never"), nil, "and makes no file")
eq(stream:open("", F.READ_WRITE_NEW), false, "an empty name")
eq(count(stream:open()), 0, "no name at all")
os.execute("mkdir -p folder")
for mode = F.APPEND, F.WRITE do
	eq(stream:open("folder", mode), false, "a folder in mode " .. mode)
end
-- no drive letters here: x:y is a name in the working directory
eq(stream:open("x:y.txt", F.READ_WRITE_NEW), true, "a name with a colon")
stream:write("colon")
stream:close()
eq(hostRead("x:y.txt"), "colon", "the host file beside the others")

-- reopening closes the first file; closing twice does nothing
hostWrite("first.txt", "first")
hostWrite("second.txt", "second")
stream:open("first.txt", F.READ_WRITE)
stream:write("F")
stream:open("second.txt")
eq(hostRead("first.txt"), "First", "the first file was closed, its write flushed")
eq(stream:read(), "second", "the second file")
stream:close()
stream:close()
eq(count(stream:getLength()), 0, "closed")

-- Sparse files past 2 GiB: a stream counts positions up to 4294967294 and
-- reads and writes at the positions it names; what lies past that is
-- refused with a line, never reached at a wrapped position.
local gib = 2 ^ 30
local reach = 2 ^ 32 - 2
for _, size in ipairs({ "3G", "5G" }) do
	local name = "big" .. size
	os.remove(name)
	assert(os.execute("truncate -s " .. size .. " " .. name) == 0)
	local host = assert(io.open(name, "r+b"))
	host:write("firstbytes")
	host:seek("set", 2 * gib + 10)
	host:write("ABCD")
	host:close()

	eq(stream:open(name, F.READ_WRITE), true, name .. " opens")
	eq(stream:getLength(), size == "3G" and 3 * gib or 2 ^ 32 - 1, name .. ": its length, or none past 32 bits")
	stream:seek(2 * gib + 10)
	eq(stream:getCursor(), 2 * gib + 10, name .. ": seek past 2 GiB")
	eq(stream:read(4), "ABCD", name .. ": read past 2 GiB")
	stream:seek(2 * gib + 100)
	eq(stream:write("wxyz"), 4, name .. ": write past 2 GiB")
	eq(stream:getCursor(), 2 * gib + 104, name .. ": cursor after the write")
	-- numbers past what a stream counts move nothing (once a step back by one)
	for _, origin in ipairs({ F.SEEK_SET, F.SEEK_CUR, F.SEEK_END }) do
		stream:seek(2 ^ 32 + 10, origin)
		eq(stream:getCursor(), 2 * gib + 104, name .. ": a seek past 32 bits from origin " .. origin)
	end
	stream:seek(reach)
	if size == "5G" then
		eq(stream:getCursor(), reach, name .. ": the last position a stream counts")
		eq(stream:read(4), nil, name .. ": nothing read past it")
		eq(stream:write("over"), 0, name .. ": nor written")
		stream:seek(reach - 2)
		eq(stream:read(8), "\0\0", name .. ": a read stops there")
		eq(stream:getCursor(), reach, name .. ": its cursor too")
	else
		eq(stream:getCursor(), 2 * gib + 104, name .. ": no seek past the end")
	end
	stream:close()
	host = assert(io.open(name, "rb"))
	eq(host:read(10), "firstbytes", name .. ": the start untouched")
	host:seek("set", 2 * gib + 100)
	eq(host:read(4), "wxyz", name .. ": written where the stream stood")
	host:seek("set", 2 ^ 32 - 2)
	eq(host:read(4), size == "5G" and "\0\0\0\0" or nil, name .. ": nothing written at the reach")
	host:close()
	os.remove(name)
end

-- the refusals say why
local status, out = T.run("%s", [[
	local s = KIVOFileStream.new()
	assert(os.execute("truncate -s 5G big5G") == 0)
	s:open("big5G", KIVOFileStream.READ_WRITE)
	s:seek(2 ^ 32 + 10)
	s:seek(2 ^ 32 - 2)
	s:read(4)
	s:write("x")
	s:close()
	os.remove("big5G")
]])
eq(status, 0, "the refusals' run")
T.expectMatch(out, "a seek to 4294967306 is refused: a stream counts positions up to 4294967294", "a seek's line")
T.expectMatch(out, "a stream counts positions up to 4294967294; the read from 4294967294 stops there", "a read's line")
