-- A stepped run repeats exactly: every random source (the C library's,
-- which particles and math.random draw from, and KIVOMath's) starts from a
-- fixed seed, so samples/particles gives the same bytes twice; --seed picks
-- another start, for stepped and real-clock runs alike.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local root = arg[0]:match("^(.*)/tests/lua/[^/]*/[^/]*$")

local function particles(name, options)
	local shot = scratch .. "/" .. name .. ".png"
	os.remove(shot)
	local code, _, err = T.run(string.format("--headless --frames 20 --step 0.0166667 %s --screenshot %s %s/samples/particles",
		options, shot, root))
	T.expectEqual(err, "", name .. ": standard error")
	T.expectEqual(code, 0, name .. ": exit status")
	return T.readFile(shot)
end

local first, second = particles("first", ""), particles("second", "")
if first ~= second then error("two stepped runs of samples/particles drew different pictures") end
-- two runs in the same second would also agree on a seed from the clock: the fixed seed is 0
T.expectEqual(particles("seed0", "--seed 0") == first, true, "no --seed is --seed 0")
T.expectEqual(particles("seed7", "--seed 7") == first, false, "--seed 7 draws another picture")

-- what a script draws from each source, with and without a clock of steps
local draws = "print(math.random(1000000), math.random(), KIVOMath.randSFMT(), KIVOMath.randSFMT(5, 10))"
local function run(options)
	local code, out, err = T.run(options .. " %s", draws)
	T.expectEqual(code, 0, options .. ": exit status")
	T.expectEqual(err, "", options .. ": standard error")
	return out
end
T.expectEqual(run("--seed 42"), run("--seed 42"), "--seed 42 twice")
T.expectEqual(run("--step 1"), run("--seed 0"), "--step alone is --seed 0")
T.expectEqual(run("--step 1 --seed 42"), run("--seed 42"), "--seed 42 stepped")
T.expectEqual(run("--seed 42") ~= run("--seed 43"), true, "--seed 42 and 43 differ")

for _, value in ipairs { "-1", "4294967296" } do
	local code, _, err = T.run("--seed '" .. value .. "' %s", "print('ran')")
	T.expectEqual(code, 2, "--seed " .. value .. ": exit status")
	T.expectMatch(err, "^kivo: option '%-%-seed' needs a whole number", "--seed " .. value .. ": message")
end
