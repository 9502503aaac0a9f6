-- Tiles and paths: a map of grass and walls drawn from a tile deck, a path
-- found across it, and a walker that follows the path cell by cell.
--
-- One 2D layer, a world unit to the pixel, origin in the middle, y up.

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution
local viewport = KIVOViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
KIVORenderMgr.pushRenderPass(layer)
KIVOGfxDevice.setClearColor(0, 0, 0, 1)

-- the tile sheet: 16-pixel tiles side by side (three used, the width kept
-- a power of two), painted here
local GRASS, WALL, PATH = 1, 2, 3
local sheet = KIVOImage.new()
sheet:init(64, 16)
sheet:fillRect(0, 0, 16, 16, 0.25, 0.6, 0.25, 1)
sheet:fillRect(6, 6, 10, 10, 0.2, 0.5, 0.2, 1)
sheet:fillRect(16, 0, 32, 16, 0.5, 0.5, 0.55, 1)
sheet:fillRect(16, 7, 32, 9, 0.35, 0.35, 0.4, 1)
sheet:fillRect(32, 0, 48, 16, 0.85, 0.75, 0.5, 1)
local texture = KIVOTexture.new()
texture:load(sheet)
texture:setFilter(KIVOTexture.GL_NEAREST)

-- a tile deck cuts the texture into a grid of tiles: 4 across, 1 down
local tiles = KIVOTileDeck2D.new()
tiles:setTexture(texture)
tiles:setSize(4, 1)

-- the map, its top row first; each cell holds a tile number
local rows = {
	"....#.......",
	".##.#.####..",
	".#..#....#..",
	".#.####..#.#",
	".#.......#..",
	".####.#.###.",
	"......#.....",
	"#####.#####.",
}
local columns, cell = #rows[1], 64
local grid = KIVOGrid.new()
grid:setSize(columns, #rows, cell, cell)
for i, text in ipairs(rows) do
	local values = {}
	for x = 1, columns do values[x] = text:sub(x, x) == "#" and WALL or GRASS end
	-- grid rows count from the bottom
	grid:setRow(#rows - i + 1, unpack(values))
end

-- a prop draws the grid's cells with the deck's tiles
local map = KIVOProp2D.new()
map:setDeck(tiles)
map:setGrid(grid)
map:setLoc(-columns * cell / 2, -#rows * cell / 2)
layer:insertProp(map)

-- The search: tile numbers are terrains; a terrain deck gives each a mask,
-- and the finder enters only terrains whose mask shares a bit with its own.
local terrains = KIVOPathTerrainDeck.new()
terrains:reserve(3)
terrains:setMask(GRASS, 1)
terrains:setMask(WALL, 2)
terrains:setMask(PATH, 1)

local finder = KIVOPathFinder.new()
finder:setGraph(grid)
finder:setTerrainDeck(terrains)
finder:setTerrainMask(1)
finder:setFlags(KIVOGridPathGraph.NO_DIAGONALS)
finder:init(grid:getCellAddr(1, 2), grid:getCellAddr(columns, #rows))
-- findPath takes a budget of steps and says whether it needs more: a long
-- search can be spread over frames; this one is small
while finder:findPath(100) do end

-- the path, a cell address per step, painted into the map
local path = {}
for i = 1, finder:getPathSize() do
	local x, y = grid:cellAddrToCoord(finder:getPathEntry(i))
	path[i] = { x, y }
	grid:setTile(x, y, PATH)
end
print("path of " .. #path .. " cells")

-- the walker: a round sprite placed in the map's space as its child
local ball = KIVOImage.new()
ball:init(32, 32)
ball:fillCircle(16, 16, 15, 0.9, 0.15, 0.1, 1)
local ballTexture = KIVOTexture.new()
ballTexture:load(ball)
local ballDeck = KIVOGfxQuadDeck2D.new()
ballDeck:setTexture(ballTexture)
ballDeck:reserve(1)
ballDeck:setRect(1, -24, -24, 24, 24)
local walker = KIVOProp2D.new()
walker:setDeck(ballDeck)
walker:setParent(map)
walker:setPriority(1)
walker:setLoc(grid:getTileLoc(path[1][1], path[1][2]))
layer:insertProp(walker)
layer:setSortMode(KIVOLayer2D.SORT_PRIORITY_ASCENDING)

local reached = 1
KIVOThread.new():run(function()
	for i = 2, #path do
		local x, y = grid:getTileLoc(path[i][1], path[i][2])
		local step = walker:seekLoc(x, y, 0.15, KIVOEaseType.LINEAR)
		while step:isBusy() do coroutine.yield() end
		reached = i
	end
end)

function onFinish()
	print("walker reached cell " .. path[reached][1] .. ", " .. path[reached][2])
end
