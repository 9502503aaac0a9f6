-- Text: styles named in the markup, colours, a string that runs over two
-- pages, and a font whose glyphs come from a picture made here.
--
-- One 2D layer, a world unit to the pixel, origin in the middle, y up: text
-- boxes flip their lines to read downwards in it.

local width = KIVOEnvironment.horizontalResolution
local height = KIVOEnvironment.verticalResolution

local viewport = KIVOViewport.new()
viewport:setSize(width, height)
viewport:setScale(width, height)
local layer = KIVOLayer2D.new()
layer:setViewport(viewport)
KIVORenderMgr.pushRenderPass(layer)
KIVOGfxDevice.setClearColor(0.1, 0.1, 0.2, 1)

-- a TrueType font: glyphs are rendered as they are first needed
local sans = KIVOFont.new()
sans:load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

local function makeStyle(font, size, r, g, b)
	local style = KIVOTextStyle.new()
	style:setFont(font)
	style:setSize(size)
	style:setColor(r, g, b, 1)
	return style
end

local function makeBox(xMin, yMin, xMax, yMax, style, text)
	local box = KIVOTextBox.new()
	box:setRect(xMin, yMin, xMax, yMax)
	box:setYFlip(true)
	box:setStyle(style)
	box:setString(text)
	layer:insertProp(box)
	return box
end

-- styles by name: <title>...</> and <soft>...</> switch to them, <c:rgb>
-- colours a run, << is a plain "<"
local body = makeStyle(sans, 24, 1, 1, 1)
local heading = makeBox(-440, 200, 440, 300, body,
	"<title>Kivo</> draws <soft>styled</> text in <c:f80>orange</>, <c:4f4>green</> and << plain.")
heading:setStyle("title", makeStyle(sans, 48, 1, 0.85, 0.2))
heading:setStyle("soft", makeStyle(sans, 24, 0.6, 0.7, 1))

-- a string longer than its frame is laid out a page at a time: the second
-- box turns to its next page once the first has been laid out
local story = "A text box lays out as much of its string as its frame holds. "
	.. "The rest waits for the next page, which nextPage lays out in the same frame, "
	.. "and more says whether one follows."
makeBox(-440, 20, -20, 150, body, story)
local second = makeBox(20, 20, 440, 150, body, story)
KIVOThread.new():run(function()
	coroutine.yield()
	print("more than one page", second:more())
	second:nextPage()
end)

-- A bitmap font: a page picture of glyph cells, drawn here and saved in
-- the cache folder. The top-left pixel is the background; a magenta pixel
-- at the left of a row makes it a baseline row, where magenta pixels also
-- part the cells, and each cell's top and bottom are marked in magenta just
-- inside its left edge. Glyph pixels are white, six pixels to a dot.
local dots = {
	["0"] = { "###", "#.#", "#.#", "#.#", "###" }, ["1"] = { ".#.", "##.", ".#.", ".#.", "###" },
	["2"] = { "###", "..#", "###", "#..", "###" }, ["3"] = { "###", "..#", ".##", "..#", "###" },
	["4"] = { "#.#", "#.#", "###", "..#", "..#" }, ["5"] = { "###", "#..", "###", "..#", "###" },
	["6"] = { "###", "#..", "###", "#.#", "###" }, ["7"] = { "###", "..#", ".#.", ".#.", ".#." },
	["8"] = { "###", "#.#", "###", "#.#", "###" }, ["9"] = { "###", "#.#", "###", "..#", "###" },
}
local codes = "0123456789"
local dot, cell = 6, 24
local page = KIVOImage.new()
page:init(1 + cell * #codes + 1, 34)
local baseline = 32
page:setRGBA(0, baseline, 1, 0, 1, 1)
for i = 1, #codes do
	local x = 1 + (i - 1) * cell
	page:setRGBA(x, baseline, 1, 0, 1, 1) -- the cell's left edge (and the last one's right)
	page:setRGBA(x + 1, 1, 1, 0, 1, 1) -- its top
	page:setRGBA(x + 1, baseline + 1, 1, 0, 1, 1) -- its bottom
	for row, line in ipairs(dots[codes:sub(i, i)]) do
		for column = 1, 3 do
			if line:sub(column, column) == "#" then
				local left, top = x + 2 + (column - 1) * dot, 2 + (row - 1) * dot
				page:fillRect(left, top, left + dot, top + dot, 1, 1, 1, 1)
			end
		end
	end
end
page:setRGBA(1 + cell * #codes, baseline, 1, 0, 1, 1)
local pagePath = KIVOEnvironment.cacheDirectory .. "/digits.png"
KIVOFileSystem.affirmPath(KIVOEnvironment.cacheDirectory)
page:writePNG(pagePath)

-- a cache in the page's pixel format keeps the glyphs' own colours (a
-- default cache keeps only their alpha, drawn in the style's colour)
local digits = KIVOFont.new()
local reader = KIVOBitmapFontReader.new()
reader:loadPage(pagePath, codes, 30)
digits:setReader(reader)
local cache = KIVOGlyphCache.new()
cache:setColorFormat(KIVOImage.COLOR_FMT_RGBA_8888)
digits:setCache(cache)
local score = makeBox(-440, -200, 440, -100, makeStyle(digits, 30, 0.3, 1, 0.5), "0123456789")
score:setLetterSpacing(6)
