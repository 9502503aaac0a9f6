-- Catalogues another tool might write, or a hostile one: offsets near 2^32,
-- counts and hash sizes far beyond the bytes, tables overlapping the header.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function word(n)
	return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216) % 256)
end

local function catalogue(count, keys, translations, hashSize, hashOffset, tail)
	return word(0x950412DE) .. word(0) .. word(count) .. word(keys) .. word(translations) .. word(hashSize)
		.. word(hashOffset) .. (tail or "")
end

local huge = 4294967295
local body = word(1) .. word(44) .. word(1) .. word(46) .. word(1) .. "a\0b\0"
for _, bytes in ipairs({
	catalogue(huge, huge - 3, huge - 7, 1, huge - 3),
	catalogue(huge, 0, 0, huge, 0),
	catalogue(1, 28, 36, 1, 0, body),       -- the hash table is the header
	catalogue(1, 28, 36, 2, 24, body),      -- hash slots read the header's last word
	catalogue(2, 28, 36, 1, 44, body),      -- hash slot names entry 2, beyond the table
	catalogue(1, huge - 7, huge - 7, 1, 44, body .. word(1)),
}) do
	local bundle = KIVOTextBundle.new()
	local path = "odd.mo"
	T.writeFile(path, bytes)
	eq(bundle:load(path), true, "loads")
	for _, key in ipairs({"a", "b", "", "zzz"}) do
		local text, found = bundle:lookup(key)
		eq(type(text), "string", "a string for " .. key)
		eq(type(found), "boolean", "a flag for " .. key)
	end
end
print("ok")
