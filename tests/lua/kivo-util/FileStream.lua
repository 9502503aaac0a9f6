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
