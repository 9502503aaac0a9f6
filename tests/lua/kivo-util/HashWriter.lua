-- The hash writer: every kind against known vectors, the output forms, HMAC,
-- a target receiving the bytes, and misuse before opening.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function count(...) return select("#", ...) end

local WHIRLPOOL_EMPTY = "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
	.. "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3"

local function hex(kind, message)
	local h = KIVOHashWriter.new()
	eq(h[kind](h), true, kind .. " opens")
	h:write(message)
	return h:getHashHex(), h
end

-- known vectors, table and zlib CRC-32 alike
local vectors = {
	{ "openCRC32", "123456789", "cbf43926" },
	{ "openCRC32b", "123456789", "cbf43926" },
	{ "openAdler32", "Wikipedia", "11e60398" },
	{ "openWhirlpool", "", WHIRLPOOL_EMPTY },
	{ "openWhirlpool", "abc", "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
		.. "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5" },
}
for _, v in ipairs(vectors) do
	eq((hex(v[1], v[2])), v[3], v[1] .. " of '" .. v[2] .. "'")
end

local h = KIVOHashWriter.new()
-- never opened: no results, no error
eq(count(h:close()), 0, "close unopened")
eq(count(h:getChecksum()), 0, "getChecksum unopened")
eq(count(h:getHash()), 0, "getHash unopened")
eq(count(h:getHashBase64()), 0, "getHashBase64 unopened")
eq(count(h:getHashHex()), 0, "getHashHex unopened")
eq(count(h:setHMACKey("k")), 0, "setHMACKey unopened")

-- checksums run as bytes come; digests are current without close
h:openCRC32()
eq(h:getChecksum(), 0, "CRC-32 start")
eq(h:getHash(), "\0\0\0\0", "CRC-32 digest before a byte")
h:write("123456789")
eq(h:getChecksum(), 3421780262, "CRC-32 running")
eq(h:getHash(), "\203\244\057\038", "CRC-32 digest big-endian")
eq(h:getHashBase64(), "y/Q5Jg==", "CRC-32 base64")
eq(h:getHashHex(), "cbf43926", "first hex")
eq(h:getHashHex(), "cbf43926", "second hex")
h:openAdler32()
eq(h:getChecksum(), 1, "Adler-32 start")
h:write("Wikipedia")
eq(h:getHash(), "\017\230\003\152", "Adler-32 digest without close")

-- Whirlpool completes only on close; writes after close leave it alone
h:openWhirlpool()
eq(h:getHash(), string.rep("\0", 64), "Whirlpool before close")
eq(h:getChecksum(), 0, "Whirlpool has no checksum")
h:close()
eq(h:getHashHex(), WHIRLPOOL_EMPTY, "Whirlpool after close")
eq(#h:getHashBase64(), 88, "Whirlpool base64 length")
h:write("more")
eq(h:getHashHex(), WHIRLPOOL_EMPTY, "writes after close")

-- a target gets exactly the bytes, and the digest covers them
local m = KIVOMemStream.new()
m:open()
eq(h:openWhirlpool(m), true, "open over a target")
h:write("abc")
h:close()
eq(m:getString(), "abc", "target bytes")
eq(h:getHashHex(), vectors[5][3], "digest over the target's bytes")
h:write("late")
eq(m:getString(), "abc", "closed hash feeds the target no more")

-- a closed stream or a non-stream as target: no target, still true
local closed = KIVOMemStream.new()
eq(h:openCRC32(closed), true, "closed target")
eq(h:openCRC32(12), true, "number target")
h:write("123456789")
eq(h:getHashHex(), "cbf43926", "hashed without a target")

-- cursor and length count the bytes hashed since the open, so writeFormat
-- hashes every value as the typed writes do
h:openAdler32()
eq(h:getCursor(), 0, "cursor")
eq(h:getLength(), 0, "length")
eq(h:write8(1, 2, 3), 3, "typed writes report their bytes")
eq(h:writeFormat("u8,u16", 4, 0x0605), 3, "writeFormat reports every value's bytes")
eq(h:getCursor(), 6, "cursor after writing")
eq(h:getLength(), 6, "length after writing")
local typed = h:getChecksum()
local g = KIVOHashWriter.new()
g:openAdler32()
g:write("\1\2\3\4\5\6")
eq(typed, g:getChecksum(), "typed and formatted writes are hashed")
h:openAdler32()
eq(h:getCursor(), 0, "cursor after a new open")

-- HMAC-Whirlpool (RFC 2104, B = 64): inner and outer hashes built by hand
local function whirlpool(bytes)
	local w = KIVOHashWriter.new()
	w:openWhirlpool()
	w:write(bytes)
	w:close()
	return w:getHash()
end
local function xorPad(key, byte)
	local out = {}
	for i = 1, 64 do
		local k = i <= #key and key:byte(i) or 0
		local x, bit, a, b = 0, 1, k, byte
		for _ = 1, 8 do
			if (a % 2) ~= (b % 2) then x = x + bit end
			a, b, bit = math.floor(a / 2), math.floor(b / 2), bit * 2
		end
		out[i] = string.char(x)
	end
	return table.concat(out)
end
local function hmac(key, message)
	if #key > 64 then key = whirlpool(key) end
	return whirlpool(xorPad(key, 0x5c) .. whirlpool(xorPad(key, 0x36) .. message))
end
for _, key in ipairs { "key", string.rep("k", 64), string.rep("long key ", 10) } do
	h:openWhirlpool()
	h:setHMACKey(key)
	h:write("The quick brown fox")
	h:close()
	eq(h:getHash(), hmac(key, "The quick brown fox"), "HMAC with a key of " .. #key)
end

-- a foreign self is refused before any writer is made (the leak check at
-- the runner's exit finds one that is not)
for _, open in ipairs { "openAdler32", "openCRC32", "openCRC32b", "openWhirlpool" } do
	for _ = 1, 3 do
		eq(pcall(h[open], io.stdout), false, open .. " with a foreign self")
	end
end
