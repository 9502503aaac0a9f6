-- Sizes scripts pass as numbers: one far past what the class can use is
-- refused with a log line and changes nothing, at once and without taking
-- memory for it. Each call runs alone in a runner held to a minute and a
-- gigabyte, which the calls took many times over when they were made.
local T = require "KivoScriptTest"
local eq = T.expectEqual

-- what is made first, the call, what is printed after it, what it prints
-- and the log line the call leaves
local cases = {
	{ "o = KIVOImage.new() o:init(2, 3)", "o:init(1, 1e9)", "o:getSize()", "2\t3",
		"KIVOImage: no picture of 1 x 1000000000: it is too large" },
	{ "o = KIVOImage.new() o:init(2, 3)", "o:init(1e9, 1)", "o:getSize()", "2\t3",
		"KIVOImage: no picture of 1000000000 x 1: it is too large" },
	{ "o = KIVOImageTexture.new() o:init(2, 3)", "o:init(1, 1e9)", "o:getSize()", "2\t3",
		"KIVOImage: no picture of 1 x 1000000000: it is too large" },
	{ "o = KIVOGrid.new() o:initRectGrid(3, 2) o:setTile(1, 1, 7)", "o:initDiamondGrid(2^31, 1)",
		"o:getTile(1, 1), o:getSize()", "7\t3\t2", "KIVOGrid: cannot hold 2147483647 x 1 cells" },
	{ "o = KIVOGridFancy.new() o:initRectGrid(3, 2) o:setTile(1, 1, 7)", "o:initDiamondGrid(2^31, 1)",
		"o:getTile(1, 1), o:getSize()", "7\t3\t2", "KIVOGridFancy: cannot hold 2147483647 x 1 cells" },
	{ "o = KIVOGridFancy.new() o:initRectGrid(3, 2) o:setTile(1, 1, 7)", "o:setSize(65536, 65536)",
		"o:getTile(1, 1), o:getSize()", "7\t3\t2", "KIVOGridFancy: cannot hold 65536 x 65536 cells" },
	{ "o = KIVOGridFancy.new() o:setPalette(2, 1, 0, 0)", "o:setPalette(1e9, 0, 1, 0)",
		"o:getPalette(2)", "1\t0\t0\t1", "KIVOGridFancy: cannot grow the palette to 1000000001 colours" },
	{ "o = KIVOPathTerrainDeck.new() o:reserve(2, 1) o:setMask(1, 5)", "o:reserve(2^31)",
		"o:getMask(1), o:getTerrainVec(2)", "5\t0", "KIVOPathTerrainDeck: cannot reserve 2147483648 terrains of 0 values" },
	{ "o = KIVOPathTerrainDeck.new() o:reserve(2, 1) o:setMask(1, 5)", "o:reserve(1, 2^30)",
		"o:getMask(1), o:getTerrainVec(2)", "5\t0", "KIVOPathTerrainDeck: cannot reserve 1 terrains of 1073741824 values" },
	{ "o = KIVOMemStream.new() o:open() o:write('abc')", "print(o:open(2^31))", "o:getString()", "false\nabc",
		"KIVOMemStream: cannot reserve 2147483648 bytes" },
}
for i, case in ipairs(cases) do
	local setup, call, shown, expected, logged = case[1], case[2], case[3], case[4], case[5]
	local status, out, err = T.runWithin(60, 1024, "%s", setup .. "\n" .. call .. "\nprint(" .. shown .. ")\n")
	local what = "case " .. i .. " (" .. call .. ")"
	eq(status, 0, what .. ": the runner's exit status")
	local log = out .. err
	T.expectMatch(log, (logged:gsub("%p", "%%%0")), what .. ": the log line")
	eq((out:gsub("[^\n]*: [^\n]*\n", "")), expected .. "\n", what .. ": what it leaves")
end

-- A reserve at the cap costs what its bytes say, whatever chunk size is asked
-- for: chunks of a byte each would take the cap forty times over.
local status, out, err = T.runWithin(60, 512, "%s", "o = KIVOMemStream.new()\n"
	.. "print(o:open(2^26, 1), o:write(('x'):rep(5000)), o:getString() == ('x'):rep(5000))\n")
eq(status, 0, "a reserve at the cap in 1-byte chunks: the runner's exit status " .. err)
eq(out, "true\t5000\ttrue\n", "a reserve at the cap in 1-byte chunks")
