-- Base64 and deflate readers and writers over other script streams: the
-- bytes they leave and take, stacking, reopening, and misuse.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function count(...) return select("#", ...) end
local function mem(bytes)
	local m = KIVOMemStream.new()
	m:open()
	if bytes then m:write(bytes) m:seek(0) end
	return m
end

eq(KIVOStreamReader.DEFAULT_WBITS, -15, "reader window bits")
eq(KIVOStreamWriter.DEFAULT_LEVEL, 9, "writer level")
eq(KIVOStreamWriter.DEFAULT_WBITS, -15, "writer window bits")

-- base64 writer: groups of three, padding only at close
for _, case in ipairs { { "Man", "TWFu" }, { "M", "TQ==" }, { "Ma", "TWE=" }, { "Many", "TWFueQ==" } } do
	local m = mem()
	local w = KIVOStreamWriter.new()
	eq(w:openBase64(m), true, "openBase64")
	eq(w:write(case[1]), #case[1], "bytes accepted")
	if #case[1] < 3 then eq(count(m:getString()), 0, "nothing before close") end
	w:close()
	eq(m:getString(), case[2], "base64 of " .. case[1])
end

-- base64 reader from the target's cursor
local r = KIVOStreamReader.new()
eq(r:openBase64(mem("TWFu")), true, "reader opens")
local bytes, n = r:read(3)
eq(bytes, "Man", "decoded")
eq(n, 3, "decoded count")
bytes, n = r:read(3)
eq(bytes, nil, "past the end")
eq(n, 0, "past the end count")
local shifted = mem("xxxxTWFu")
shifted:seek(4)
r:openBase64(shifted)
eq((r:read(3)), "Man", "decodes from the target's cursor")

-- deflate round trip with the defaults, and with zlib framing
local text = string.rep("The quick brown fox jumps over the lazy dog. ", 200)
for _, bits in ipairs { -15, 15, 31 } do
	local m = mem()
	local w = KIVOStreamWriter.new()
	eq(w:openDeflate(m, 6, bits), true, "openDeflate " .. bits)
	eq(w:write(text), #text, "accepted")
	w:close()
	assert(m:getLength() < #text, "compressed")
	m:seek(0)
	local rd = KIVOStreamReader.new()
	eq(rd:openDeflate(m, bits), true, "reader openDeflate " .. bits)
	eq((rd:read(#text)), text, "inflated " .. bits)
	rd:seek(10)
	eq((rd:read(5)), text:sub(11, 15), "backward seek re-inflates")
end

-- stacked: base64 of deflate, both ways, through a file stream
local f = KIVOFileStream.new()
assert(f:open("stacked.txt", KIVOFileStream.READ_WRITE_NEW))
local b64 = KIVOStreamWriter.new()
b64:openBase64(f)
local def = KIVOStreamWriter.new()
eq(def:openDeflate(b64), true, "writer over a writer")
def:write(text)
def:close()
b64:close()
f:close()
assert(f:open("stacked.txt", KIVOFileStream.READ))
local unb64 = KIVOStreamReader.new()
unb64:openBase64(f)
local inf = KIVOStreamReader.new()
eq(inf:openDeflate(unb64), true, "reader over a reader")
eq((inf:read(#text)), text, "stacked round trip")
inf:close()
unb64:close()
f:close()

-- reopening a writer finishes the first encoding into the first target
local first, second = mem(), mem()
local w = KIVOStreamWriter.new()
w:openBase64(first)
w:write("M")
w:openBase64(second)
eq(first:getString(), "TQ==", "first target finished")
w:write("Man")
w:close()
eq(second:getString(), "TWFu", "second target")

-- a writer dropped by scripts still finishes into its target
local kept = mem()
do
	local dropped = KIVOStreamWriter.new()
	dropped:openBase64(kept)
	dropped:write("M")
end
collectgarbage()
collectgarbage()
eq(kept:getString(), "TQ==", "collected writer finished")

-- refusals
eq(w:openDeflate(mem(), 12), false, "level 12")
eq(w:write("x"), nil, "closed after a refused open")
eq(w:openBase64(KIVOMemStream.new()), false, "target never opened")
eq(r:openBase64(KIVOMemStream.new()), false, "reader target never opened")
eq(count(w:openBase64(5)), 0, "number target")
eq(count(r:openDeflate()), 0, "no target")

-- corrupt deflate data reads short
local bad = KIVOStreamReader.new()
bad:openDeflate(mem("\255\255\255\255not deflate"))
local got, gotCount = bad:read(10)
eq(got, nil, "corrupt input")
eq(gotCount, 0, "corrupt count")

-- closing a stream under a stacked one closes the stacked one first: its last
-- bytes still arrive, and it never uses a codec that is gone
local base = mem()
local lower = KIVOStreamWriter.new()
lower:openBase64(base)
local upper = KIVOStreamWriter.new()
upper:openBase64(lower)
local hash = KIVOHashWriter.new()
hash:openCRC32(upper)
hash:write("M")
lower:close()
eq(base:getString(), "VFE9PQ==", "stacked writers finished in order")
eq(upper:write("more"), nil, "the stacked writer is closed")
local crcOfM = hash:getHashHex()
local plain = KIVOHashWriter.new()
plain:openCRC32()
plain:write("M")
eq(crcOfM, plain:getHashHex(), "the hash writer completed over what reached it")
local src = KIVOStreamReader.new()
src:openBase64(mem("VFE9PQ=="))
local top = KIVOStreamReader.new()
top:openBase64(src)
src:openBase64(mem("TWFu"))
eq(top:read(1), nil, "a reader over a reopened reader is closed")

-- left open at teardown, in both orders of creation
local keepA, keepB = KIVOStreamWriter.new(), KIVOStreamWriter.new()
keepB:openBase64(mem())
keepA:openBase64(keepB)
keepA:write("x")
local keepC = KIVOStreamWriter.new()
keepC:openBase64(mem())
local keepD = KIVOHashWriter.new()
keepD:openAdler32(keepC)
local keepE = KIVOStreamReader.new()
keepE:openBase64(keepD)
