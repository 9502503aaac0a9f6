-- docs/reference.md is what tools/reference.lua writes from the runner's
-- context and the notes: a class or method added without regenerating it,
-- or an entry whose arguments disagree with what its binding checks, fails here.
local T = require "KivoScriptTest"

local root = arg[0]:match("^(.*)/tests/lua/kivo%-cli/[^/]*$")
local tool = root .. "/tools/reference.lua"
local reference = root .. "/docs/reference.md"

-- (run as the command in the reference says, without --platform-url: the
-- tool runs itself again with it)
local code, _, err = T.run(tool .. " --check " .. reference)
T.expectEqual(code, 0, "the committed reference is current (" .. err .. ")")

-- a reference that lacks a line is reported stale, and writing it anew mends it
local stale = os.tmpname()
T.writeFile(stale, T.readFile(reference):gsub("\n%- `setDeck[^\n]*", "", 1))
code, _, err = T.run("--platform-url " .. tool .. " --check " .. stale)
T.expectEqual(code, 1, "a stale reference: exit status")
T.expectMatch(err, "is stale", "a stale reference: the message")
code = T.run("--platform-url " .. tool .. " " .. stale)
T.expectEqual(code, 0, "writing the reference")
T.expectEqual(T.readFile(stale), T.readFile(reference), "the written reference")

-- The probe the tool learns each binding's checked signature from: the
-- first check a call makes, positions before it as ".".
local probe = require "kivo.signatures"
KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_NONE)
T.expectEqual(probe.record(KIVOPartition.getInterfaceTable().propListForRect), "UNNNN", "a method's check")
T.expectEqual(probe.record(KIVOLogMgr.log), "S", "a class function's check")
T.expectEqual(probe.record(KIVOProp.new().setMembers, KIVOProp.new()), ".T", "a check from the second position")
T.expectEqual(probe.record(function() end), nil, "a function that checks nothing")
T.expectEqual(probe.record(error), nil, "a function that raises")
KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_STATUS)

-- Forms held against the bindings, with notes of a few classes alone, in
-- two runs: one whose entries all agree with the checks, one whose entries
-- each break one rule (and leave the rest unfilled). The checks: the
-- partition's propListForRect four numbers after self, the layer's
-- worldToWnd two, the font's load a string and preloadGlyphs a string and a
-- number, setLoc only self; the class functions KIVOLogMgr.log a string,
-- KIVOSim.openWindow a string and two numbers, KIVOSim.framesToTime a number.
local function runWithNotes(files, options, out)
	local notes = os.tmpname()
	os.remove(notes)
	assert(os.execute("mkdir " .. notes) == 0)
	for class, functions in pairs(files) do
		local entries = {}
		for name, form in pairs(functions) do
			if name == "values" then
				entries[#entries + 1] = "}, values = " .. form .. ", functions = {"
			else
				entries[#entries + 1] = string.format("[%q] = { %q, 'what it does' },", name, form)
			end
		end
		T.writeFile(notes .. "/" .. class .. ".lua", "return { functions = { " .. table.concat(entries, " ") .. " } }")
	end
	local status, _, message = T.run("--platform-url " .. tool .. " " .. options .. " --notes " .. notes .. " " .. out)
	os.execute("rm -rf " .. notes)
	return status, message
end

local written = os.tmpname()
code, err = runWithNotes({
	KIVOPartition = { propListForRect = "(xMin: number, yMin: number, xMax: number, yMax: integer, sortMode: number = 0) -> list: table" },
	KIVOLayer = { worldToWnd = "(x: number, y: number, z: number = 0) -> x: number, y: number" },
	KIVOTransform = { setLoc = "(x: number = 0, y: number = 0, z: number = 0) -> nothing" },
	KIVOLogMgr = { log = "(text: string, ...: any) -> nothing" },
	KIVOEnvironment = { values = '{ { "set by the host", "appID", absent = true } }' },
}, "", written)
T.expectEqual(code, 0, "forms that agree with the checks (" .. err .. ")")
T.expectMatch(T.readFile(written), "\n%- `propListForRect%(xMin: number, yMin: number, xMax: number, yMax: integer, "
	.. "sortMode: number = 0%) %-> list: table`: what it does\n", "an entry as the reference writes it")
os.remove(written)

local broken = {
	{ "KIVOPartition", "propListForRect", "(xMin: number, yMin: number, xMax: number) -> list: table", "checks argument 4 %(N%)" },
	{ "KIVOLayer", "worldToWnd", "(x: number, y: number = 0) -> x: number, y: number",
		"checks argument 2 %(N%), so the form needs it, required" },
	{ "KIVOFont", "load", "(path: number) -> nothing", "argument 1 %(path%) is checked as S" },
	{ "KIVOFont", "preloadGlyphs", "(chars: string|nil, size: number) -> nothing", "argument 1 %(chars%) is checked as S" },
	{ "KIVOLogMgr", "log", "(text: Text) -> nothing", "unknown type 'Text'" },
	{ "KIVOSim", "openWindow", "(title: string, width: number = 0, height: number) -> nothing",
		"a required argument after an optional one" },
	{ "KIVOSim", "framesToTime", "frames -> seconds", "a form is `%(arguments%) %-> returns`" },
	{ "KIVOPartition", "insidePartition", "() -> nothing", "the notes name a function the section does not list" },
	{ "KIVOTransform", "values", '{ { "sorts", "SORT_ANYHOW" } }', "the notes name a value the class does not list",
		"SORT_ANYHOW" },
}
local files = {}
for _, case in ipairs(broken) do
	files[case[1]] = files[case[1]] or {}
	files[case[1]][case[2]] = case[3]
end
code, err = runWithNotes(files, "--check", reference)
T.expectEqual(code, 1, "forms that break the rules")
for _, case in ipairs(broken) do
	T.expectMatch(err, "\n?" .. case[1] .. "%." .. (case[5] or case[2]) .. ": [^\n]*" .. case[4], case[3])
end
-- without --allow-unfilled, entries lacking their form fail the check
T.expectMatch(err, "entries have no form or group yet", "unfilled entries")
os.remove(stale)

-- Drafting: only what the notes lack is drafted, entries a file takes in
-- with `include` counting as there; a class named on the command line gets
-- its drafts at the top of its functions table, a class not named nothing.
do
	local notes = os.tmpname()
	os.remove(notes)
	assert(os.execute("cp -r " .. root .. "/docs/reference-notes " .. notes) == 0)
	local prop2D = T.readFile(notes .. "/KIVOProp2D.lua")
	T.writeFile(notes .. "/KIVOProp2D.lua", (prop2D:gsub("\n\t\tgetRect = [^\n]*", "", 1)))
	local wheel = T.readFile(notes .. "/KIVOWheelSensor.lua")
	T.writeFile(notes .. "/KIVOWheelSensor.lua", (wheel:gsub("\n\t\tgetValue = [^\n]*", "", 1)))
	code, _, err = T.run("--platform-url " .. tool .. " --draft --notes " .. notes .. " KIVOProp2D")
	T.expectEqual(code, 0, "drafting (" .. err .. ")")
	T.expectEqual(T.readFile(notes .. "/KIVOProp2D.lua"), "local TODO\n\n" .. prop2D:gsub("\n\t\tgetRect = [^\n]*",
		'\n\t\tgetRect = { "() -> r1: ?, r2: ?, r3: ?, r4: ?", TODO },', 1), "a draft in a file that includes")
	T.expectEqual(T.readFile(notes .. "/KIVOWheelSensor.lua"), wheel:gsub("\n\t\tgetValue = [^\n]*", "", 1),
		"a class not named")
	os.execute("rm -rf " .. notes)
end
