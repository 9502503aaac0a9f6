-- samples/first-game, the game docs/first-game.md builds: every lua and json
-- block of the guide stands verbatim in the game's files, and the game runs
-- as the guide says: a tap on the coin scores, plays, saves the best score
-- in the documents folder, and a later run starts from the saved best; a
-- save that cannot be written keeps the old best; the guide's headless run
-- writes no file of the game, and its error example is what the game prints.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local root = arg[0]:match("^(.*)/tests/lua/kivo%-app/[^/]*$")
local files = {
	lua = T.readFile(root .. "/samples/first-game/main.lua"),
	json = T.readFile(root .. "/samples/first-game/info.json"),
}
local guide = T.readFile(root .. "/docs/first-game.md")
local blocks = 0
for language, code in guide:gmatch("\n```(%w+)\n(.-)\n```\n") do
	if files[language] then
		blocks = blocks + 1
		if not files[language]:find(code, 1, true) then
			error("a " .. language .. " block of the guide is not in the game:\n" .. code)
		end
	end
end
if blocks == 0 then error("no code blocks found in the guide") end

-- no best saved yet: the data folder is this test's own (CTest sets it)
local data = os.getenv("XDG_DATA_HOME")
assert(data and data:match("/SampleFirstGame/data$"), "a data folder of the test's own")
assert(os.execute("rm -rf '" .. data .. "'") == 0)

-- the guide's headless run: the tap at frame 5 lands on the coin
local tap = "--touch 5:1:230:220:1 --touch 6:1:230:220:0"
local code, out, err, shot = T.runSample("first-game", 30, tap)
eq(err, "", "standard error")
eq(code, 0, "exit status")
local saved = out:match("^caught! score 1, best 1 %(saved in ([^)]*/best.txt)%)\n$")
if not saved then error("what it printed: " .. out) end
eq(T.readFile(saved), "1\n", "the saved best")

-- the coin has hopped to its second spot, (300, -150) from the middle; the
-- score stands in white at the top left over the clear colour
eq(T.countNear(shot, 770, 460, 790, 480, 255, 215, 60, 4), 21 * 21, "the coin at its second spot")
eq(T.countNear(shot, 222, 262, 238, 278, 255, 215, 60, 40), 0, "no coin at its first spot")
local text = T.countNear(shot, 20, 20, 300, 60, 255, 255, 255, 30)
if text < 300 then error("the score's text: " .. text .. " white pixels") end
eq(T.countNear(shot, 900, 600, 959, 639, 26, 51, 77, 1), 60 * 40, "the clear colour")

-- a best saved before is read back: one catch no longer beats it
T.writeFile(saved, "7\n")
code, out = T.runSample("first-game", 10, tap)
eq(code, 0, "a later run: exit status")
match(out, "^caught! score 1, best 7 ", "a later run: the saved best")
eq(T.readFile(saved), "7\n", "a later run: the best kept")

-- the guide's run with keys: left and up move the catcher from the bottom
-- middle over the coin's first spot, space catches the coin there
local keys = "--key 2:336:1 --key 2:338:1 --key 39:336:0 --key 54:338:0 --key 60:32:1 --key 61:32:0"
if not guide:find((keys:gsub(" %-%-key 60", " \\\n  --key 60")), 1, true) then
	error("the guide's run with keys is not this one: " .. keys)
end
code, out, err, shot = T.runSample("first-game", 70, keys)
eq(err, "", "keys: standard error")
eq(code, 0, "keys: exit status")
match(out, "^caught! score 1, best 7 ", "keys: the catch")
-- the white ring is over the coin's first spot, no longer at the bottom middle
local ring = T.countNear(shot, 190, 180, 276, 266, 255, 255, 255, 30)
if ring < 300 then error("the catcher over the first spot: " .. ring .. " white pixels") end
eq(T.countNear(shot, 440, 530, 520, 610, 255, 255, 255, 30), 0, "no catcher where it started")

-- a save that cannot be written (no byte may go to a file) leaves the old
-- best whole, and says why
T.writeFile(saved, "0\n")
local log = io.popen("pwd"):read("*l") .. "/full.log"
os.execute(string.format("sh -c \"trap '' XFSZ; ulimit -f 0; exec '%s' --headless --frames 10 --step 0.0166667 %s '%s'\" 2>&1 | cat >'%s'",
	T.kivo, tap, root .. "/samples/first-game", log))
eq(T.readFile(saved), "0\n", "a failed save: the old best kept")
match(T.readFile(log), "could not save [^\n]*/best%.txt: File too large\n", "a failed save: why")

-- the guide's screenshot is named apart from the game's files
local picture = guide:match("%-%-screenshot (%S+) samples/first%-game")
assert(picture, "the guide's headless run names a screenshot")
eq(T.readFile(root .. "/samples/first-game/" .. picture), nil, "the guide's screenshot is no file of the game")

-- the guide's error example: its typo made in a copy of the game prints the
-- guide's lines, line numbers and all
local wrong, right = guide:match("%(`coin:(%w+)` for `coin:(%w+)`%)")
local example = guide:match("\n```text\n(.-\n)```\n")
assert(wrong and example, "the guide's error example")
local copy = io.popen("pwd"):read("*l") .. "/typo"
assert(os.execute(string.format("rm -rf '%s' && cp -r '%s/samples/first-game' '%s'", copy, root, copy)) == 0)
-- the touch callback's call, the first in the game (the keyboard loop calls it too)
local typed, count = files.lua:gsub("coin:" .. right .. "%(", "coin:" .. wrong .. "(", 1)
eq(count, 1, "the typo's place in the game")
T.writeFile(copy .. "/main.lua", typed)
code, out, err = T.run("--headless --frames 10 --step 0.0166667 " .. tap .. " '" .. copy .. "'")
if not (out:find(example, 1, true) or err:find(example, 1, true)) then
	error("the guide's error example:\n" .. example .. "what the game printed:\n" .. out .. err)
end
