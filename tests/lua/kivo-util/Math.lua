-- The context's SFMT source as scripts see it: the generator's own outputs
-- for a known seed, the range forms and the argument fallbacks.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local TWO32 = 4294967296

-- the published first outputs of SFMT-19937 for the seed 1234, exactly
KIVOMath.seedSFMT(1234)
for i, expected in ipairs { 3440181298, 1564997079, 1510669302, 2930277156, 1452439940 } do
	eq(KIVOMath.randSFMT() * TWO32, expected, "output " .. i)
end

-- the same seed restarts the same sequence, past the 624-word refill
local function run(count)
	KIVOMath.seedSFMT(99)
	local values = {}
	for i = 1, count do values[i] = KIVOMath.randSFMT() end
	return values
end
local first, second = run(700), run(700)
for i = 1, 700 do eq(first[i], second[i], "rerun " .. i) end

-- ranges: one number is the upper bound, two are lower and upper (reversed
-- bounds follow the same formula); a numeric string is its number, as Lua
-- reads it; other non-numbers keep the defaults
KIVOMath.seedSFMT(5)
local cases = {
	{ { 10 }, 0, 10 },
	{ { 3, 7 }, 3, 7 },
	{ { 7, 3 }, 3, 7, reversed = true },
	{ { nil, 50 }, 0, 1 },
	{ { "10" }, 0, 10 },
	{ { -2, -1 }, -2, -1 },
}
for _, case in ipairs(cases) do
	for _ = 1, 200 do
		local v = KIVOMath.randSFMT(case[1][1], case[1][2])
		local low, high = case[2], case[3]
		if case.reversed then
			assert(v > low and v <= high, "reversed range gave " .. v)
		else
			assert(v >= low and v < high, "range gave " .. v)
		end
	end
end

-- seeds: a missing or odd seed is 0, so it restarts the seed-0 sequence
KIVOMath.seedSFMT(0)
local zero = KIVOMath.randSFMT()
KIVOMath.seedSFMT()
eq(KIVOMath.randSFMT(), zero, "no seed is seed 0")
KIVOMath.seedSFMT("x")
eq(KIVOMath.randSFMT(), zero, "a string seed is seed 0")
