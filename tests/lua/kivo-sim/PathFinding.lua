-- Paths over script-made grids and point graphs, as a game finds them: a
-- search spread over calls, a grid the script let go of, tiles changed
-- between searches, and the API misused.
local T = require("KivoScriptTest")

local status, out, err = T.run("%s", [[
	local function route(f)
		local t = {}
		for i = 1, f:getPathSize() do t[#t + 1] = f:getPathEntry(i) end
		return table.concat(t, " ")
	end
	-- 4 x 3 cells, the middle of row 2 walled
	local grid = KIVOGrid.new()
	grid:initRectGrid(4, 3, 1, 1)
	grid:setRow(1, 1, 1, 1, 1)
	grid:setRow(2, 1, 0, 0, 1)
	grid:setRow(3, 1, 1, 1, 1)
	local finder = KIVOPathFinder.new()
	finder:setGraph(grid)
	finder:setFlags(KIVOGridPathGraph.NO_DIAGONALS)
	local graph = finder:getGraph()
	-- the graph the finder made keeps the grid
	grid = nil
	collectgarbage() collectgarbage()
	finder:init(5, 8)
	local calls = 0
	while finder:findPath(1) do calls = calls + 1 end
	print("around", calls, route(finder))

	-- the wall opened: the next search goes straight
	graph:setGrid(nil)
	local open = KIVOGrid.new()
	open:initRectGrid(4, 3, 1, 1)
	open:fill(1)
	graph:setGrid(open)
	finder:init(5, 8)
	print("straight", finder:findPath(), route(finder))

	-- misuse: things that are no graph or deck, a finalizer called by hand
	finder:setTerrainDeck(open)
	finder:setGraph(finder)
	finder:init(5, 8)
	print("no graph", finder:getGraph(), finder:findPath(), finder:getPathSize())
	getmetatable(finder).__gc(finder)
	finder:init(2, 2)
	print("after gc", finder:findPath(), route(finder))

	-- a diamond grid: from (2, 3) up to (1, 2) and (2, 2), even row
	local diamond = KIVOGrid.new()
	diamond:initDiamondGrid(3, 4, 1, 1)
	diamond:fill(0)
	diamond:setTile(1, 2, 1)
	local points = KIVOPathFinder.new()
	points:setGraph(diamond)
	points:setHeuristic(KIVOGridPathGraph.EUCLIDEAN_DISTANCE)
	points:init(diamond:getCellAddr(2, 3), diamond:getCellAddr(1, 2))
	print("diamond", points:findPath(), route(points))
]])
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "around\t5\t5 1 2 3 4 8\n", "a search spread over calls around the wall")
T.expectMatch(out, "straight\tfalse\t5 6 7 8\n", "a search after the grid changed")
T.expectMatch(out .. err, "KIVOGrid", "a grid given as a terrain deck is reported")
T.expectMatch(out, "no graph\tnil\tfalse\t0\n", "a finder given itself as its graph")
T.expectMatch(out, "after gc\tfalse\t2\n", "a finder whose finalizer was called by hand")
T.expectMatch(out, "diamond\tfalse\t8 4\n", "a diamond grid's neighbour on the row above")
