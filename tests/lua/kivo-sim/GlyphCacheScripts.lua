-- The glyph caches, font readers and fonts as a careless script uses them:
-- odd numbers and wrong kinds, methods on the class table, finalizers
-- called by hand and objects dropped in any order.
local T = require "KivoScriptTest"
local eq = T.expectEqual

for _, value in ipairs({0 / 0, 1 / 0, -1 / 0, -1, 2 ^ 40, 3.5, "7", {}, true}) do
	local cache = KIVOGlyphCache.new()
	eq(select("#", cache:setColorFormat(value)), 0, "setColorFormat " .. tostring(value))
end
local cache = KIVOGlyphCache.new()
cache:setColorFormat()
pcall(KIVOGlyphCache.setColorFormat, KIVOGlyphCache, 1)
pcall(KIVOGlyphCache.setColorFormat, KIVOFreeTypeFontReader.new(), 1)
pcall(cache.setColorFormat)

-- finalizers by hand, then the objects used and collected again
local reader = KIVOFreeTypeFontReader.new()
getmetatable(cache).__gc(cache)
getmetatable(reader).__gc(reader)
pcall(cache.setColorFormat, cache, 2)
getmetatable(cache).__gc(cache)
cache, reader = nil, nil
collectgarbage()
collectgarbage()

-- a font's static cache and bitmap reader: wrong kinds, finalizers by hand
-- while the font holds them, the font finalized before them
local image = KIVOImage.new()
image:init(32, 70)
local font = KIVOFont.new()
font:setCache(nil)
for _, value in ipairs({nil, 1, "x", {}, KIVOGlyphCache, KIVOTexture.new(), image}) do
	eq(select("#", font:setImage(value)), 0, "setImage " .. tostring(value))
end
local static = KIVOStaticGlyphCache.new()
static:setColorFormat(5)
font:setCache(static)
font:setImage(image)
getmetatable(static).__gc(static)
font:setImage(image)
local bitmap = KIVOBitmapFontReader.new()
for _, args in ipairs({{}, {1}, {"a", "b"}, {"a", "b", 0 / 0}, {"a", "b", 1 / 0, -1 / 0}, {{}, {}, {}}}) do
	eq(select("#", bitmap:loadPage(unpack(args))), 0, "loadPage with " .. #args .. " arguments")
end
pcall(KIVOBitmapFontReader.loadPage, KIVOFreeTypeFontReader.new(), "a", "b", 12)
font:setReader(bitmap)
getmetatable(bitmap).__gc(bitmap)
font:preloadGlyphs("ab", 12)
for _, args in ipairs({{}, {1}, {"missing.fnt", 7}, {"missing.fnt", {1, "x", image}}}) do
	eq(select("#", font:loadFromBMFont(unpack(args))), 0, "loadFromBMFont with " .. #args .. " arguments")
end
getmetatable(font).__gc(font)
pcall(font.setImage, font, image)
font, static, bitmap = nil, nil, nil
collectgarbage()
collectgarbage()

-- many of each, collected together
for i = 1, 200 do
	local c = KIVOGlyphCache.new()
	c:setColorFormat(i % 4)
	KIVOFreeTypeFontReader.new()
	KIVOBitmapFontReader.new()
	KIVOStaticGlyphCache.new()
	KIVOFont.new():setImage(image)
end
collectgarbage()
print("ok")
