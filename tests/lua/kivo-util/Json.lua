-- JSON through jansson: decoding documents valid and invalid, encoding
-- tables, the round trip, and what has no JSON form.
local T = require "KivoScriptTest"
local eq = T.expectEqual
local J = KIVOJsonParser

local function count(...) return select("#", ...) end

local show = T.show

eq(J.JSON_INDENT .. J.JSON_COMPACT .. J.JSON_ENSURE_ASCII .. J.JSON_SORT_KEYS .. J.JSON_PRESERVE_ORDER .. J.JSON_ENCODE_ANY,
	"43264128256512", "the encoder flags")
eq(type(J.JSON_NULL), "userdata", "JSON_NULL is a light userdata")

-- documents after RFC 8259; only arrays and objects stand at the top
local valid = {
	{ '[1, 2.5, true, null, "x"]', '{1=1,2=2.5,3=true,5="x"}' },
	{ '{"a": {"b": [false, []]}, "c": null}', '{a={b={1=false,2={}}}}' },
	{ '{} trailing characters', '{}' },
	{ ' \t\r\n[ -0.5e1 , 1E2, 0 ] ', '{1=-5,2=100,3=0}' },
	{ '{"dup": 1, "dup": 2}', '{dup=2}' },
	{ '[9007199254740993]', '{1=9.007199254741e+15}' },
}
for _, case in ipairs(valid) do
	local value, err = J.decode(case[1])
	eq(err, nil, case[1] .. ": no error")
	eq(show(value), case[2], case[1])
end

eq(J.decode('["\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00"]')[1], "\"\\/\b\f\n\r\t\195\169\240\159\152\128",
	"escapes, a surrogate pair and UTF-8")

local invalid = {
	{ '5', "'[' or '{' expected near '5'" },
	{ '"x"', "'[' or '{' expected near '\"x\"'" },
	{ '', "'[' or '{' expected near end of file" },
	{ '[1,2', "']' expected near end of file" },
	{ '{"a" 1}', "':' expected near '1'" },
	{ '[01]', "invalid token near '0'" },
	{ '[1.]', "invalid token near '1.'" },
	{ '[1,]', "unexpected token near ']'" },
	{ '{"a":1,}', "string or '}' expected near '}'" },
	{ '[tru]', "invalid token near 'tru'" },
	{ '[NaN]', "invalid token near 'NaN'" },
	{ '[1e999]', "real number overflow near '1e999'" },
	{ '["a\\x"]', "invalid escape near '\"a\\x'" },
	{ '["\\u0000"]', "\\u0000 is not allowed without JSON_ALLOW_NUL near '\"\\u0000\"'" },
	{ '["\\ud800"]', "invalid Unicode '\\uD800' near '\"\\ud800\"'" },
	{ '["\255"]', "unable to decode byte 0xff near '\"'" },
	{ '["a\tb"]', "control character 0x9 near '\"a'" },
	{ '[18446744073709551616]', "too big integer near '18446744073709551616'" },
	{ '[1]\0', nil }, -- the zero byte follows a complete value: ignored
}
for _, case in ipairs(invalid) do
	local value, err = J.decode(case[1])
	if case[2] then
		eq(value, nil, case[1] .. ": refused")
		eq(err.text, case[2], case[1] .. ": jansson's message")
		eq(err.source, "<buffer>", case[1] .. ": source")
		eq(type(err.line) .. type(err.column) .. type(err.position), "numbernumbernumber", case[1] .. ": where")
	else
		eq(show(value), "{1=1}", "a complete value before a zero byte")
	end
end
local _, err = J.decode('[\n  1,\n  x]')
eq(err.line .. ":" .. err.column .. ":" .. err.position, "3:3:10", "line, column and byte position")
eq(show(J.decode("[1]", "ignored")), "{1=1}", "a second argument changes nothing")
eq(count(J.decode(5)), 0, "a number is not decoded")
eq(count(J.decode()), 0, "nothing is not decoded")

-- encoding
local cases = {
	{ { 1, 2, nil, 4 }, 0, "[1, 2]" },
	{ { 1, 2, x = 3 }, 0, "[1, 2]" },
	{ {}, 0, "{}" },
	{ { [5] = "five" }, 0, "{}" },
	{ { a = 3.0, b = 3.5, c = -0.25 }, J.JSON_SORT_KEYS, '{"a": 3, "b": 3.5, "c": -0.25}' },
	-- JSON_NULL is written as null, in an object and in an array alike
	{ { a = J.JSON_NULL, b = true }, J.JSON_SORT_KEYS, '{"a": null, "b": true}' },
	{ { 1, J.JSON_NULL, 3 }, 0, "[1, null, 3]" },
	{ { J.JSON_NULL }, 0, "[null]" },
	{ { b = { 1 }, a = "x" }, J.JSON_SORT_KEYS + J.JSON_INDENT, '{\n    "a": "x",\n    "b": [\n        1\n    ]\n}' },
	-- strings and keys whole, a zero byte escaped
	{ { "a\0b", "\0" }, 0, '["a\\u0000b", "\\u0000"]' },
	{ { ["a\0x"] = 1, ["a\0y"] = 2, a = 3 }, J.JSON_SORT_KEYS, '{"a": 3, "a\\u0000x": 1, "a\\u0000y": 2}' },
	{ { f = print, c = coroutine.create(function() end), [true] = 1 }, 0, "{}" },
	{ { s = "\195\169" }, J.JSON_ENSURE_ASCII, '{"s": "\\u00E9"}' },
	{ { 9007199254740992, -9223372036854775808 }, J.JSON_COMPACT, "[9007199254740992,-9223372036854775808]" },
	-- numbers beyond a 64-bit integer stay reals
	{ { 1e300 }, 0, "[1.0000000000000001e300]" },
}
for i, case in ipairs(cases) do
	eq(J.encode(case[1], case[2]), case[3], "encode case " .. i)
end
-- what cannot be written whole refuses the text, with the reason, rather
-- than cutting a value or leaving it out
local refusals = {
	{ { 1, "\233", 3 }, "a string is not UTF-8" },
	{ { a = { "ok", "\255\0" } }, "a string is not UTF-8" },
	{ { ["\233"] = 1, ok = 2 }, "a key is not UTF-8" },
	{ { 1, 0 / 0, 3 }, "a number is not finite" },
	{ { a = math.huge, d = 1 }, "a number is not finite" },
	{ { { -math.huge } }, "a number is not finite" },
}
for i, case in ipairs(refusals) do
	local results = { n = select("#", J.encode(case[1])), J.encode(case[1]) }
	eq(results.n .. tostring(results[1]) .. ": " .. tostring(results[2]), "2nil: " .. case[2], "refusal " .. i)
end
eq(count(J.encode("text")), 0, "a string is not encoded")
eq(count(J.encode()), 0, "nothing is not encoded")

-- an indexed read goes through __index; an error there is the script's own
local proxy = setmetatable({ 1 }, { __index = function(_, i) if i < 4 then return i * 10 end end })
eq(J.encode(proxy), "[1, 20, 30]", "__index supplies elements")
local failing = setmetatable({ 1 }, { __index = function() error("no element here") end })
local ok, message = pcall(J.encode, { inner = failing })
eq(ok, false, "an __index error reaches the caller")
T.expectMatch(message, "no element here", "with its message")

-- a table keeps no order of adding: JSON_PRESERVE_ORDER writes its keys as
-- pairs walks them, as no flag does; JSON_SORT_KEYS sorts them
local added = {}
added.z, added.a, added.m = 1, 2, 3
local walked = {}
for key in pairs(added) do walked[#walked + 1] = string.format("%q: %d", key, added[key]) end
eq(J.encode(added, J.JSON_PRESERVE_ORDER + J.JSON_COMPACT), J.encode(added, J.JSON_COMPACT), "JSON_PRESERVE_ORDER changes nothing")
eq(J.encode(added, J.JSON_PRESERVE_ORDER), "{" .. table.concat(walked, ", ") .. "}", "keys in the order of pairs")
eq(J.encode(added, J.JSON_SORT_KEYS + J.JSON_COMPACT), '{"a":2,"m":3,"z":1}', "JSON_SORT_KEYS sorts")

-- the round trip keeps values, nesting and key order aside
local original = { name = "kivo", list = { 1, 2.5, "three", { deep = { true, false } } }, empty = {}, n = -7 }
local text = J.encode(original, J.JSON_SORT_KEYS)
eq(show(J.decode(text)), show(original), "decode(encode(t)) is t")
eq(J.encode(J.decode(text), J.JSON_SORT_KEYS), text, "encode(decode(s)) is s")

-- nesting: as deep as jansson reads, with the script stack grown for it
local function nested(depth) return string.rep("[", depth) .. string.rep("]", depth) end
local deep = J.decode(nested(2048))
local levels = 0
while type(deep) == "table" do
	levels = levels + 1
	deep = deep[1]
end
eq(levels, 2048, "2048 levels decode")
_, err = J.decode(nested(2049))
eq(err.text, "maximum parsing depth reached near '['", "deeper is jansson's refusal")
local function deepTable(depth)
	local root = {}
	local t = root
	for _ = 2, depth do
		t[1] = {}
		t = t[1]
	end
	return root
end
eq(J.encode(deepTable(2048), J.JSON_COMPACT), string.rep("[", 2047) .. "{}" .. string.rep("]", 2047), "2048 levels encode")
eq(select(2, J.encode(deepTable(2049))), "tables nest too deep", "deeper is refused")

-- a table inside itself is refused; a table met twice elsewhere is not
local loop = { a = 1 }
loop.self = loop
eq(select(2, J.encode(loop)), "a table is inside itself", "a table inside itself")
local ring = { { {} } }
ring[1][1][1] = ring
eq(select(2, J.encode(ring)), "a table is inside itself", "a table inside itself further down")
-- under a key that is not UTF-8 the member is left out, its value walked all the same
eq(J.encode({ ["\233"] = loop }), nil, "a table inside itself under a key that is not UTF-8")
ok = pcall(J.encode, { ["\233"] = failing })
eq(ok, false, "an __index error under a key that is not UTF-8 reaches the caller")
local shared = { 1 }
eq(J.encode({ a = shared, b = shared }, J.JSON_SORT_KEYS + J.JSON_COMPACT), '{"a":[1],"b":[1]}', "a shared table twice")

-- an error of a script's __gc met while the values are made reaches the
-- caller, and the reader lets go of what it held (checked by the leak check)
local function failingFinalizer()
	local proxy = newproxy(true)
	getmetatable(proxy).__gc = function() error("finalizer failed") end
end
local documents = {
	"[" .. string.rep('{"k": "value", "list": [1, 2, 3]},', 5000) .. "1]",
	-- a repeated key: jansson's reading
	"[" .. string.rep('{"k": "value", "k": [1, 2, 3]},', 5000) .. "1]",
}
collectgarbage("setpause", 0)
for i, document in ipairs(documents) do
	-- a cycle that starts with the proxy already garbage ends within the
	-- decoding, however far the last one had come
	collectgarbage()
	failingFinalizer()
	local ok, message = pcall(J.decode, document)
	eq(ok, false, "a __gc error while decoding " .. i)
	T.expectMatch(message, "finalizer failed", "with its message " .. i)
end
collectgarbage("setpause", 200)
