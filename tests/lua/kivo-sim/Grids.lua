-- Grids as scripts use them: tiles through a memory stream and a file saved
-- and loaded by the serializer, grid decks drawn in a layer while they reach
-- themselves, and misuse (finalizers called by hand, arguments of the wrong
-- kind) that must change nothing.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local grid = KIVOGrid.new()
grid:initHexGrid(3, 2, 4)
grid:setRow(1, 1, 2, 3)
grid:setRow(2, 0xFFFFFFFF, 5 + KIVOGrid.TILE_X_FLIP, 6)

-- out to a memory stream and into a second grid
local stream = KIVOMemStream.new()
stream:open()
local written = grid:streamTilesOut(stream)
eq(type(written), "userdata", "a byte count is a size value")
stream:seek(0)
local copy = KIVOGrid.new()
copy:setSize(3, 2)
copy:streamTilesIn(stream)
eq(copy:getTile(1, 2), 0xFFFFFFFF, "a value of all bits")
eq(copy:getTileFlags(2, 2, KIVOGrid.TILE_X_FLIP), KIVOGrid.TILE_X_FLIP, "a flag")

-- a file of the serializer, read back
local file = "grid.lua"
KIVOSerializer.serializeToFile(file, grid)
local loaded = dofile(file)
eq(loaded:getTile(3, 2), 6, "a loaded tile")
eq(select(2, loaded:getSize()), 2, "a loaded height")
eq(loaded:getTileFlags(2, 2, 0x0FFFFFFF), 5, "a loaded value under its flags")

-- a finalizer called by hand leaves a referenced grid usable
getmetatable(copy).__gc(copy)
copy:setTile(1, 1, 9)
eq(copy:getTile(1, 1), 9, "a grid whose finalizer was called by hand")

-- arguments of the wrong kind change nothing
grid:setTile(1, 1, {})
grid:streamTilesIn("not a stream")
grid:setRow({})
eq(grid:getTile(1, 1), 1, "a tile after misuse")

-- grid decks that reach themselves, drawn for a few frames
local status, out, err = T.run("--headless --frames 3 --step 0.25 %s", [[
	viewport = KIVOViewport.new() viewport:setSize(64, 64) viewport:setScale(64, 64)
	layer = KIVOLayer.new() layer:setViewport(viewport)
	KIVOGfxDevice.getFrameBuffer():setRenderTable({layer})
	grid = KIVOGrid.new() grid:setSize(4, 4, 8, 8) grid:fill(1)
	first = KIVOGridDeck2D.new() first:reserveBrushes(1) first:setBrush(1, 1, 1, 2, 2) first:setGrid(grid)
	second = KIVOGridDeck2D.new() second:reserveBrushes(1) second:setBrush(1, 2, 2, 3, 3) second:setGrid(grid)
	first:setDeck(second) second:setDeck(first)
	prop = KIVOProp.new() prop:setDeck(first) layer:insertProp(prop)
	grid2 = KIVOGridFancy.new() grid2:setSize(2, 2, 8, 8) grid2:fill(1)
	looped = KIVOGridDeck2D.new() looped:reserveBrushes(1) looped:setGrid(grid2) looped:setDeck(looped)
	tiled = KIVOProp.new() tiled:setDeck(looped) tiled:setGrid(grid2) layer:insertProp(tiled)
	-- a deck whose only reference is the deck itself
	local lost = KIVOGridDeck2D.new() lost:setDeck(lost) lost = nil
	collectgarbage()
	-- decks holding each other keep each other alive: the chain is cut at the end
	function onFinish() print("drawn", looped:getClassName()) first:setDeck() end
]])
eq(status, 0, "exit status: " .. err)
T.expectMatch(out, "drawn\tKIVOGridDeck2D\n", "frames drawn with decks that reach themselves")
