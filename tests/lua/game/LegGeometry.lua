-- The game's classes as the runner sets them up: a leg built from a script,
-- its result tables, and the calls a script author gets wrong.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function format(withColor)
	local f = KIVOVertexFormat.new()
	f:declareCoord(1, KIVOVertexFormat.GL_FLOAT, 3)
	f:declareNormal(2, KIVOVertexFormat.GL_FLOAT)
	if withColor then f:declareColor(3, KIVOVertexFormat.GL_UNSIGNED_BYTE) end
	return f
end

local flat, smooth = KIVOVertexBuffer.new(), KIVOVertexBuffer.new()
flat:setFormat(format(true))
smooth:setFormat(format(false))
local Gen = TarnwickGeometryGenerator

-- an L of two green strokes notched at the corner: two pieces, each with an
-- end point of its own, so no colour warning
local polygons, spans = Gen.createLegGeometry(flat, smooth, { 0, 0, 4, 0, 0, 1, 0, 1, 0, 0, 0, 4, 0, 1, 0, 1 }, { 0, 0 },
	0.5, 0.05, Gen.HAND_LEFT, 2, true, 0.05, 1, { "0", "2" })
eq(flat:getLength() % 28, 0, "whole flat vertices")
eq(flat:getLength() / 28, smooth:getLength() / 24, "the same vertices in both buffers")
assert(flat:getLength() > 0, "the leg has vertices")
flat:seek(24)
eq(flat:readU32(), 0xFF00FF00, "the first vertex is green")
eq(#polygons, 1, "the union of the bands and the corner square")
eq(polygons[1][2], 1, "green")
-- column 0 holds the vertical band, column 2 a piece of the horizontal one
eq(#spans, 6)
local keys = { spans[1], spans[4] }
table.sort(keys)
eq(keys[1] .. "," .. keys[2], "0,2")

-- called with a colon, the class table takes the flat buffer's place: nothing happens
flat:seek(0)
local before = flat:getLength()
eq(select("#", Gen:createLegGeometry(flat, smooth, {}, {}, 1, 0.1, 1, 0, true, 0.1, 1, {})), 0)
eq(flat:getLength(), before, "untouched")

-- a leg of many strokes
local many = {}
for i = 0, 199 do
	local y = i * 3
	for _, v in ipairs { 0, y, 10, y, 1, 0, 0, 1 } do many[#many + 1] = v end
end
Gen.createLegGeometry(flat, smooth, many, { 5, 0 }, 1, 0.1, Gen.HAND_RIGHT, 0, false, 0, 1, {})
assert(flat:getLength() > 200 * 36 * 28, "every stroke makes a slab")

eq(TarnwickInfo.getClassName(), "TarnwickInfo")
