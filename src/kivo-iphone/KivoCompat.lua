-- Run once in every context, after the native classes are registered and
-- before the game's main.lua: two-dimensional variants of the transform
-- classes, conveniences over the render manager, the simulation and the
-- graphics device, and short names for classes that differ per platform.
-- The build deflates this file into the executable.

-- The 2D transform interface over a class's 3D methods: z deltas are 0, z
-- scale goals and set values are 1, rotations turn about z.
local function fill2DInterface(interface, super)
	function interface.addLoc(self, x, y) return super.addLoc(self, x, y, 0) end
	function interface.addPiv(self, x, y) return super.addPiv(self, x, y, 0) end
	function interface.addRot(self, r) return super.addRot(self, 0, 0, r) end
	function interface.addScl(self, x, y) return super.addScl(self, x, y, 0) end

	function interface.getLoc(self)
		local x, y = super.getLoc(self)
		return x, y
	end

	function interface.getPiv(self)
		local x, y = super.getPiv(self)
		return x, y
	end

	function interface.getScl(self)
		local x, y = super.getScl(self)
		return x, y
	end

	function interface.modelToWorld(self, x, y)
		local wx, wy = super.modelToWorld(self, x, y, 0)
		return wx, wy
	end

	function interface.move(self, x, y, r, xScl, yScl, length, mode)
		return super.move(self, x, y, 0, 0, 0, r, xScl, yScl, 0, length, mode)
	end

	function interface.moveLoc(self, x, y, length, mode) return super.moveLoc(self, x, y, 0, length, mode) end
	function interface.movePiv(self, x, y, length, mode) return super.movePiv(self, x, y, 0, length, mode) end
	function interface.moveRot(self, r, length, mode) return super.moveRot(self, 0, 0, r, length, mode) end
	function interface.moveScl(self, xScl, yScl, length, mode) return super.moveScl(self, xScl, yScl, 0, length, mode) end

	function interface.seek(self, x, y, r, xScl, yScl, length, mode)
		return super.seek(self, x, y, 0, 0, 0, r, xScl, yScl, 1, length, mode)
	end

	function interface.seekLoc(self, x, y, length, mode) return super.seekLoc(self, x, y, 0, length, mode) end
	function interface.seekPiv(self, x, y, length, mode) return super.seekPiv(self, x, y, 0, length, mode) end
	function interface.seekRot(self, r, length, mode) return super.seekRot(self, 0, 0, r, length, mode) end
	function interface.seekScl(self, xScl, yScl, length, mode) return super.seekScl(self, xScl, yScl, 1, length, mode) end

	function interface.setLoc(self, x, y) return super.setLoc(self, x, y, 0) end
	function interface.setPiv(self, x, y) return super.setPiv(self, x, y, 0) end
	function interface.setRot(self, r) return super.setRot(self, 0, 0, r) end
	function interface.setScl(self, x, y) return super.setScl(self, x, y, 1) end

	function interface.worldToModel(self, x, y)
		local mx, my = super.worldToModel(self, x, y, 0)
		return mx, my
	end
end

KIVOThread = KIVOCoroutine
KIVOLayerBridge2D = KIVOLayerBridge

KIVOCamera.extend("KIVOCamera2D", function(interface, class, superInterface, superClass)
	fill2DInterface(interface, superInterface)
	interface.getFieldOfView = nil
	interface.getFocalLength = nil
	interface.setFieldOfView = nil
	interface.setOrtho = nil

	function interface.setFarPlane(self, far) return superInterface.setFarPlane(self, far or -1) end
	function interface.setNearPlane(self, near) return superInterface.setNearPlane(self, near or 1) end

	-- the derived `new`, so the camera carries this interface
	local new = class.new
	function class.new()
		local camera = new()
		superInterface.setOrtho(camera, true)
		superInterface.setNearPlane(camera, 1)
		superInterface.setFarPlane(camera, -1)
		return camera
	end
end)

if KIVOFreeTypeFontReader then
	KIVOFont.extend("KIVOFont", function(interface, class, superInterface, superClass)
		-- the native methods themselves, so a self of another class is refused by name
		function interface.loadFromTTF(self, filename, charcodes, points, dpi)
			superInterface.load(self, filename)
			superInterface.preloadGlyphs(self, charcodes, points, dpi)
		end

		local new = class.new
		function class.new()
			local font = new()
			-- a finalizer at teardown finds the classes gone: nothing is made
			if not font then return end
			font:setCache(KIVOGlyphCache.new())
			font:setReader(KIVOFreeTypeFontReader.new())
			return font
		end
	end)
end

KIVOHttpTask = KIVOHttpTaskNSURL or KIVOHttpTaskCurl

KIVOLayer.extend("KIVOLayer2D", function(interface, class, superInterface, superClass)
	fill2DInterface(interface, superInterface)
	interface.setPartitionCull2D = nil

	function interface.setSortScale(self, x, y, priority)
		return superInterface.setSortScale(self, x, y, 0, priority)
	end

	function interface.wndToWorld(self, x, y)
		local wx, wy = superInterface.wndToWorld(self, x, y, 0)
		return wx, wy
	end

	function interface.worldToWnd(self, x, y)
		local wx, wy = superInterface.worldToWnd(self, x, y, 0)
		return wx, wy
	end

	class.SORT_Z_ASCENDING = nil
	class.SORT_Z_DESCENDING = nil
end)

KIVOProp.extend("KIVOProp2D", function(interface, class, superInterface, superClass)
	fill2DInterface(interface, superInterface)

	function interface.setFrame(self, xMin, yMin, xMax, yMax)
		return superInterface.setBounds(self, xMin, yMin, 0, xMax, yMax, 0)
	end

	function interface.getRect(self)
		local xMin, yMin, _, xMax, yMax = superInterface.getBounds(self)
		return xMin, yMin, xMax, yMax
	end
end)

-- A method of the screen's frame buffer; while the state closes at teardown
-- there is none, and finalizers that still call these do nothing.
local function callFrameBuffer(method, ...)
	local frameBuffer = KIVOGfxDevice.getFrameBuffer()
	if frameBuffer then return frameBuffer[method](frameBuffer, ...) end
end

KIVORenderMgr.extend("KIVORenderMgr", function(class, superClass)
	function class.getRenderTable()
		return callFrameBuffer("getRenderTable")
	end

	function class.setRenderTable(renderTable)
		callFrameBuffer("setRenderTable", renderTable)
	end

	function class.affirmRenderTable()
		local renderTable = class.getRenderTable()
		if not renderTable then
			renderTable = {}
			class.setRenderTable(renderTable)
		end
		return renderTable
	end

	function class.clearRenderStack()
		class.setRenderTable(nil)
	end

	function class.pushRenderPass(pass)
		local renderTable = class.affirmRenderTable()
		table.insert(renderTable, pass)
	end

	function class.popRenderPass()
		local renderTable = class.affirmRenderTable()
		table.remove(renderTable)
	end

	function class.removeRenderPass(pass)
		local renderTable = class.affirmRenderTable()
		for i, entry in ipairs(renderTable) do
			if entry == pass then
				table.remove(renderTable, i)
				return
			end
		end
	end

	function class.grabNextFrame(image, callback)
		callFrameBuffer("grabNextFrame", image, callback)
	end
end)

KIVOSim.extend("KIVOSim", function(class, superClass)
	function class.clearRenderStack() KIVORenderMgr.clearRenderStack() end
	function class.popRenderPass() KIVORenderMgr.popRenderPass() end
	function class.pushRenderPass(pass) KIVORenderMgr.pushRenderPass(pass) end
	function class.removeRenderPass(pass) KIVORenderMgr.removeRenderPass(pass) end
end)

KIVOTextBox.extend("KIVOTextBox", function(interface, class, superInterface, superClass)
	-- the native methods themselves, so a self of another class is refused by name
	local function affirmStyle(self)
		local style = superInterface.getStyle(self)
		if not style then
			style = KIVOTextStyle.new()
			superInterface.setStyle(self, style)
		end
		return style
	end

	interface.affirmStyle = affirmStyle
	function interface.setFont(self, font) affirmStyle(self):setFont(font) end
	function interface.setTextSize(self, points, dpi) affirmStyle(self):setSize(points, dpi) end
end)

KIVOTransform.extend("KIVOTransform2D", function(interface, class, superInterface, superClass)
	fill2DInterface(interface, superInterface)
end)

KIVOGfxDevice.extend("KIVOGfxDevice", function(class, superClass)
	function class.setClearColor(r, g, b, a)
		callFrameBuffer("setClearColor", r, g, b, a)
	end
end)

if KIVOSim.forceGC then
	KIVOSim.forceGarbageCollection = KIVOSim.forceGC
end

KIVOApp = KIVOAppIOS
KIVOBrowser = KIVOBrowserIOS
KIVOSafariIOS = KIVOBrowserIOS
KIVODialog = KIVODialogIOS
KIVOMoviePlayer = KIVOMoviePlayerIOS
