-- The glyph cache and FreeType reader as a careless script uses them:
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

-- many of each, collected together
for i = 1, 200 do
	local c = KIVOGlyphCache.new()
	c:setColorFormat(i % 4)
	KIVOFreeTypeFontReader.new()
end
collectgarbage()
print("ok")
