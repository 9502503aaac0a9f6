-- Stretch patches, surface decks, script decks and meshes drawn by props of
-- a layer over a few headless frames, as a script author misusing them: a
-- draw callback that drops its deck and collects, finalizers called by
-- hand, wrong argument kinds, a mesh whose indices name no vertex and a
-- patch squashed flat.
local T = require("KivoScriptTest")

local status, out, err = T.run("--frames 2 %s", [[
	local viewport = KIVOViewport.new()
	viewport:setSize(0, 0, 320, 480)
	viewport:setScale(320, 480)
	layer = KIVOLayer.new()
	layer:setViewport(viewport)
	KIVOGfxDevice.getFrameBuffer():setRenderTable({ layer })
	local function show(deck)
		local prop = KIVOProp.new()
		prop:setDeck(deck)
		layer:insertProp(prop)
		return prop
	end

	drawn = 0
	local deck = KIVOScriptDeck.new()
	deck:setRect(-10, -10, 10, 10)
	deck:setDrawCallback(function(n, x, y)
		drawn = drawn + 1
		KIVODraw.drawLine(x, y, x + 10, y)
		scripted:setDeck(nil)
		collectgarbage()
		collectgarbage()
	end)
	print("callback kinds", pcall(deck.setDrawCallback, deck, {}), pcall(deck.setRectCallback, deck, "f"))
	scripted = show(deck)
	deck = nil

	local patch = KIVOStretchPatch2D.new()
	patch:setRect(-20, -20, 20, 20)
	patch:reserveRows(3)
	patch:reserveColumns(3)
	patch:setRow("1", "0.5", "yes")
	patch:setColumn(1, 1, false)
	getmetatable(patch).__gc(patch)
	patch:setRow(1, 1, true)
	flat = show(patch)
	flat:setScl(0, 3)
	stretched = show(patch)
	stretched:setScl(4, 0.5)

	local vb = KIVOVertexBuffer.new()
	vb:setFormat(KIVOVertexFormatMgr.getFormat(KIVOVertexFormatMgr.XYZWUVC))
	vb:reserveVerts(3)
	for i = 1, 3 do vb:writeFloat(i, i, 0, 1, 0, 0) vb:writeColor32(1, 1, 1, 1) end
	vb:bless()
	local ib = KIVOIndexBuffer.new()
	ib:reserve(3)
	ib:setIndex(1, 1) ib:setIndex(2, 2) ib:setIndex(3, 40)
	local mesh = KIVOMesh.new()
	mesh:setVertexBuffer("vertices")
	mesh:setVertexBuffer(vb)
	mesh:setIndexBuffer(ib)
	meshed = show(mesh)

	local surfaces = KIVOSurfaceDeck2D.new()
	surfaces:reserveSurfaceLists(1)
	surfaces:reserveSurfaces(1, 1)
	getmetatable(surfaces).__gc(surfaces)
	surfaces:setSurface(1, 1, 5, 6, 7, 8)
	surfaced = show(surfaces)
	print("surface bounds", surfaced:getBounds())

	function onFinish()
		print("drawn", drawn, scripted:getBounds())
	end
]])
local all = out .. err
T.expectEqual(status, 0, "exit status: " .. err)
T.expectMatch(out, "\ncallback kinds\ttrue\ttrue\n", "callbacks of another kind are refused quietly")
T.expectMatch(out, "\nsurface bounds\t5\t6\t0\t7\t8\t0\n", "a surface deck whose finalizer was called by hand")
-- the first draw let go of the deck: nothing more drawn, no bounds left
T.expectMatch(out, "\ndrawn\t1\n$", "the script deck after two frames")
local _, told = all:gsub("an index names no vertex", "")
T.expectEqual(told, 1, "the mesh's bad index, told once over two frames:\n" .. all)
