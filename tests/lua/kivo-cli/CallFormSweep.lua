-- Every documented call form swept two ways, under the sanitizers:
--
-- (a) hostile arguments: each argument position given each wrong type, nil,
-- numeric strings, NaN, infinities, huge and negative numbers, empty and
-- 1 MB strings, deep and self-referencing tables, callbacks that raise or
-- call the same method on the same object again; each method given a
-- foreign self; the objects a call returned used once the object that gave
-- them is collected; all of it with the argument type checks on and off.
--
-- (b) memory running out: each form called with plausible arguments with
-- its first growing Lua allocation refused, then its second, and so on
-- until a call runs whole, then the object used again (the same call,
-- tostring, a few of its methods that need no argument): no crash, no
-- leak, a repeat that works on an untouched object works here too, and
-- those methods read what they read on untouched objects. The refusals
-- come from tests/lua/KivoRefusals.cpp, put in the runner's LD_PRELOAD
-- (its path in KIVO_REFUSALS), so any build of the runner can be swept.
-- A string argument is also given the name of a small PNG file.
-- Each call is tried at most KIVO_SWEEP_MAX_TRIES times (400): a call
-- still meeting a refusal then is counted, the rest of it left unrefused.
--
-- The forms come from the reference's generator (tools/reference.lua
-- --forms), so a class or function added to the reference is swept without
-- a change here. The sweeps run in children, a batch of forms each, which
-- write every call before making it: a child that dies (a crash, a
-- sanitizer report) names its form and last call, and the rest of its batch
-- goes on in a new child; a leak at a child's exit is narrowed down to its
-- forms by running each half of the batch alone. Each finding comes with a
-- command that replays its form (scripts/sweep.sh --form KEY).
--
--   kivo CallFormSweep.lua            the test command's run: (a) each form
--                                     once; (b) the forms that once failed
--                                     it, a form of each class (the next of
--                                     its forms each day) and a sample
--                                     drawn, both from a seed it prints
--                                     (the day's number, or KIVO_SWEEP_SEED)
--   kivo CallFormSweep.lua --all      (a) each form with the checks on and
--                                     off, (b) every form, each section in
--                                     a child of its own
--   ... --hostile, ... --refusals     (a) alone, (b) alone
--   ... --form KEY ...                the forms named alone, as --all would
--
-- (scripts/sweep.sh runs it with a build's runner.)

local KivoScriptTest = require "KivoScriptTest"

local here = arg[0]:match("^(.*)/[^/]*$") or "."
local root = here .. "/../../.."
local readAll = KivoScriptTest.readFile
local function quote(text) return "'" .. text:gsub("'", "'\\''") .. "'" end
local function runner() return quote(KivoScriptTest.kivo) end

-- Calls not made, each with why: they end the process or reach outside it
-- on purpose (a window, a browser, the network).
local notSwept = {
	["KIVOSim.crash"] = "crashes on purpose",
	["KIVOSim.openWindow"] = "opens a window",
	["KIVOSim.enterFullscreenMode"] = "needs a window",
	["KIVOSim.exitFullscreenMode"] = "needs a window",
	["KIVOBrowserIOS.openURL"] = "starts a browser",
	["KIVOBrowserIOS.openURLWithParams"] = "starts a browser",
	["KIVOWebViewIOS.*"] = "opens a window",
	["KIVOHttpTaskCurl.performSync"] = "reaches the network",
	["KIVOHttpTaskCurl.performAsync"] = "reaches the network",
	["KIVOHttpTaskCurl.httpGet"] = "reaches the network",
	["KIVOHttpTaskCurl.httpPost"] = "reaches the network",
	["KIVOHttpTaskNSURL.performSync"] = "reaches the network",
	["KIVOHttpTaskNSURL.performAsync"] = "reaches the network",
	["KIVOHttpTaskNSURL.httpGet"] = "reaches the network",
	["KIVOHttpTaskNSURL.httpPost"] = "reaches the network",
	["KIVOFileSystem.setWorkingDirectory"] = "moves the child out of its scratch folder",
}

-- Forms that still fail, each with why: the sweep skips them until mended.
-- (a) and (b) each have their own.
local knownFailures = {
}
local knownRefusalFailures = {
}

-- Forms that once failed (b): run by every run, whatever the sample, first
-- in a fresh child. What each left behind when a refusal hit it:
local alwaysRefused = {
	"KIVOGfxQuad2D.setTexture", -- the texture made from an image, leaked
	"KIVOProp.setTexture", -- the same
	"KIVOGfxDevice.setDefaultTexture", -- the same
	"KIVODraw.drawTexture", -- the vertex format made for the device, leaked
	"KIVOVertexFormatMgr.getFormat", -- the same
	"KIVOLayer.insertProp", -- the partition made for the layer, leaked
	"KIVOSerializer.serialize", -- a table recorded without its value: the export wrong
	"KIVOAction.attach", -- the action's native reference, leaked
	"KIVOAction.addChild", -- the same
	"KIVOAction.start", -- the same
	"KIVOCoroutine.run", -- the same
	"KIVOTransform.move", -- the eased values' vector, leaked
	"KIVOTransform.seek", -- the same
	"KIVOColor.moveColor", -- the same
	"KIVOAppIOS.getIPAddress", -- the address list, leaked
	"KIVOFont.loadFromBMFont", -- the file's bytes, strings and textures, leaked
	"KIVOShaderMgr.getShader", -- the built-in shader, leaked
	"object.pin", -- the pinned object, never let go (refused or not)
}

local function skipped(key, known)
	local section = key:match("^([^.]+)")
	return notSwept[key] or notSwept[section .. ".*"] or known[key]
end

-- the forms listed in a file by tools/reference.lua --forms:
-- { key, section, name, method, types = { { set, optional } } }
local function listForms(listing)
	local status = os.execute(runner() .. " " .. quote(root .. "/tools/reference.lua") .. " --forms >"
		.. quote(listing) .. " 2>/dev/null")
	assert(status == 0, "tools/reference.lua --forms failed")
end
local function readForms(listing)
	local forms, sections, order = {}, {}, {}
	for line in io.lines(listing) do
		local fields = {}
		for field in line:gmatch("[^\t]+") do fields[#fields + 1] = field end
		local section, name = fields[1]:match("^([^.]+)%.(.+)$")
		local form = { key = fields[1], section = section, name = name, method = fields[2] == "method", types = {} }
		for i = 3, #fields do
			local text, optional = fields[i]:match("^(.-)(%??)$")
			local set, words = {}, {}
			for word in text:gmatch("[^|]+") do
				set[word] = true
				words[#words + 1] = word
			end
			form.types[#form.types + 1] = { set = set, words = words, optional = optional == "?" }
		end
		forms[#forms + 1] = form
		if not sections[section] then
			sections[section] = {}
			order[#order + 1] = section
		end
		table.insert(sections[section], form)
	end
	return forms, sections, order
end

-- What the children share: objects to call on and values to call with.
local function childKit()
	local kit = {}
	-- an object of a class, or nil when scripts cannot make one
	function kit.instance(className)
		local class = rawget(_G, className)
		if type(class) ~= "table" or type(rawget(class, "new")) ~= "function" then return nil end
		local ok, object = pcall(class.new)
		return ok and object or nil
	end
	-- the function a form names: a method looked up on its object, or a
	-- function of its class; nil when scripts cannot reach it
	function kit.lookUp(form, self)
		local class = rawget(_G, form.section)
		-- (a singleton extended in Lua is a userdata over its class table)
		if type(class) == "userdata" then class = getmetatable(class) end
		local fn = form.method and self and self[form.name] or not form.method and class and rawget(class, form.name)
		return type(fn) == "function" and fn or nil
	end
	function kit.selfOf(form, make)
		return form.method and make(form.section == "object" and "KIVOProp" or form.section)
	end
	-- a plausible value of a form's type, for the positions not under attack
	function kit.plausible(types)
		if types.number or types.integer then return 1 end
		if types.string then return "a" end
		if types.boolean then return true end
		if types.table then return {} end
		if types["function"] then return function() end end
		for word in pairs(types) do
			if word:match("^KIVO") then return kit.instance(word) end
		end
		return nil
	end
	-- the engine object in a value, with its class's name
	function kit.classOf(value)
		if type(value) ~= "userdata" then return nil end
		local ok, name = pcall(function() return value:getClassName() end)
		return ok and type(name) == "string" and name or nil
	end
	return kit
end

-- The child of (a): `--child FORMS PROGRESS KEY ...`
if arg[1] == "--child" then
	local progress = assert(io.open(arg[3], "wb"))
	local forms, sections = readForms(arg[2])
	local byKey, numberOf = {}, {}
	for number, form in ipairs(forms) do byKey[form.key], numberOf[form.key] = form, number end
	KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_NONE)
	local kit = childKit()
	local instance, plausible = kit.instance, kit.plausible

	local function raising() error("raised by a callback") end
	-- a callback that calls the call it was given to again, a few deep
	local reentered = { depth = 0 }
	local function reentering()
		if reentered.depth >= 3 then return end
		reentered.depth = reentered.depth + 1
		pcall(reentered.fn, unpack(reentered.args, 1, reentered.count))
		reentered.depth = reentered.depth - 1
	end
	local deep = {}
	do
		local t = deep
		for _ = 1, 200 do t[1] = {}; t = t[1] end
	end
	local selfish = {}
	selfish[1], selfish.self = selfish, selfish
	local mega = string.rep("x", 1024 * 1024)
	local hostile = {
		{ "nil", nil }, { "true", true }, { "false", false }, { "0", 0 }, { "-1", -1 }, { "0.5", 0.5 },
		{ "2^31", 2 ^ 31 }, { "2^53", 2 ^ 53 }, { "-2^63", -2 ^ 63 }, { "-1e308", -1e308 },
		{ "NaN", 0 / 0 }, { "inf", 1 / 0 }, { "-inf", -1 / 0 },
		{ "''", "" }, { "'12'", "12" }, { "'0x10'", "0x10" }, { "'-1e9'", "-1e9" }, { "'nan'", "nan" },
		{ "1 MB", mega }, { "{}", {} }, { "deep table", deep }, { "self-referencing table", selfish },
		{ "raising callback", raising }, { "callback calling the same method", reentering },
		{ "coroutine", coroutine.create(function() end) },
	}
	local foreignObject = instance("KIVOTimer")
	local foreignForProps = instance("KIVOScissorRect")

	local function call(label, fn, ...)
		progress:write(label, "\n")
		progress:flush()
		return pcall(fn, ...)
	end
	-- The engine objects a call on a fresh owner returned, used once that
	-- owner is gone: each method of their class with plausible arguments.
	local function useAfterOwner(where, form, fn, args)
		local owner = kit.selfOf(form, instance)
		if not owner then return end
		local results = { call(where .. " on an owner about to go", fn, owner, unpack(args, 1, #form.types)) }
		local kept = {}
		for i = 2, table.maxn(results) do
			if type(results[i]) == "userdata" and not rawequal(results[i], owner) then kept[#kept + 1] = results[i] end
		end
		owner, results = nil, nil
		if #kept == 0 then return end
		collectgarbage()
		collectgarbage()
		for _, object in ipairs(kept) do
			call(where .. " result's tostring, its owner gone", tostring, object)
			for _, other in ipairs(sections[kit.classOf(object)] or {}) do
				local method = other.method and not skipped(other.key, knownFailures) and kit.lookUp(other, object)
				if method then
					local otherArgs = {}
					for position, argument in ipairs(other.types) do otherArgs[position] = plausible(argument.set) end
					call(where .. " result's " .. other.name .. ", its owner gone", method, object,
						unpack(otherArgs, 1, #other.types))
				end
			end
		end
	end
	-- the test command's run takes each form once, the checks on for every
	-- other form of the listing; --all takes each both ways
	local both = os.getenv("KIVO_SWEEP_ALL") == "1"
	local lastSection
	for i = 4, #arg do
		local form = byKey[arg[i]]
		progress:write("form ", arg[i], "\n")
		progress:flush()
		if form and form.section ~= lastSection then
			-- what the section's calls left behind goes before the next's
			collectgarbage()
			lastSection = form.section
		end
		for _, typeCheck in ipairs({ true, false }) do
			if form and not skipped(form.key, knownFailures) and (both or (numberOf[form.key] % 2 == 0) == typeCheck) then
				local self = kit.selfOf(form, instance)
				local fn = kit.lookUp(form, self)
				if fn then
					KIVOLogMgr.setTypeCheckLuaParams(typeCheck)
					local where = form.key .. (typeCheck and " (checked)" or " (unchecked)")
					local before = form.method and 1 or 0
					local args = { self }
					for position, argument in ipairs(form.types) do
						for _, value in ipairs(hostile) do
							args[before + position] = value[2]
							reentered.fn, reentered.args, reentered.count = fn, args, before + position
							call(where .. " argument " .. position .. " = " .. value[1], fn,
								unpack(args, 1, before + position))
						end
						args[before + position] = plausible(argument.set)
					end
					local count = before + #form.types
					call(where .. " plausible arguments", fn, unpack(args, 1, count))
					if form.method then
						local other = self == foreignObject and foreignForProps or foreignObject
						call(where .. " self = another class's object", fn, other, unpack(args, 2, count))
						call(where .. " self = a table", fn, {}, unpack(args, 2, count))
						call(where .. " self = a number", fn, 5, unpack(args, 2, count))
						call(where .. " self = nil", fn)
						useAfterOwner(where, form, fn, { unpack(args, 2, count) })
					end
				end
			end
		end
	end
	KIVOLogMgr.setTypeCheckLuaParams(true)
	progress:write("done\n")
	progress:close()
	return
end

-- The child of (b): `--refuse FORMS PROGRESS KEY ...`
if arg[1] == "--refuse" then
	local progress = assert(io.open(arg[3], "wb"))
	local _, sections = readForms(arg[2])
	local byKey = {}
	for _, forms in pairs(sections) do
		for _, form in ipairs(forms) do byKey[form.key] = form end
	end
	local refusals = require "kivo.refusals"
	KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_NONE)
	local kit = childKit()
	-- (a try that still met a refusal after this many is left there: the
	-- rest of such a call's allocations go unrefused)
	local maxTries = tonumber(os.getenv("KIVO_SWEEP_MAX_TRIES")) or 400

	-- objects ready for use: a made image has pixels, a grid cells
	local readying = {
		KIVOImage = function(image) image:init(8, 8) end,
		KIVOGrid = function(grid) grid:initRectGrid(4, 4) end,
		KIVODataBuffer = function(buffer) buffer:setString(("x"):rep(64)) end,
	}
	local function ready(className)
		local object = kit.instance(className)
		if object and readying[className] then pcall(readying[className], object) end
		return object
	end
	-- A table for walkers and readers alike: numbers first, then nested
	-- tables, an object and a thousand small tables, enough for a walk that
	-- records what it meets to grow the engine's tables as it goes.
	local function richTable()
		local many = {}
		for i = 1, 1000 do many[i] = { i } end
		return { 1, 2, 3, 4, name = "a", nested = { x = 1, { { 2 } } }, object = ready("KIVODataBuffer"), many = many }
	end
	local makers = {
		number = function() return 1 end,
		integer = function() return 1 end,
		string = function() return "a" end,
		boolean = function() return true end,
		table = richTable,
		["function"] = function() return function() end end,
		thread = function() return coroutine.create(function() end) end,
		object = function() return ready("KIVOProp") end,
		userdata = function() return ready("KIVODataBuffer") end,
		any = function() return 1 end,
	}
	-- a string is often a file to load: an image file, written anew each
	-- time (a call may have moved or deleted it), is tried too
	makers["PNG file"] = function()
		local image = ready("KIVOImage")
		if image then pcall(image.writePNG, image, "sweep.png") end
		return "sweep.png"
	end
	local function make(word)
		if makers[word] then return makers[word]() end
		if word:match("^KIVO") then return ready(word) end
		return nil
	end
	-- The argument lists to try: each position given each of its types in
	-- turn, the other positions their first.
	local function variants(form)
		local list, seen = {}, {}
		local function add(chosen)
			local name = table.concat(chosen, ",")
			if seen[name] then return end
			seen[name] = true
			list[#list + 1] = chosen
		end
		local first = {}
		for position, argument in ipairs(form.types) do first[position] = argument.words[1] or "nil" end
		add(first)
		for position, argument in ipairs(form.types) do
			local words = { unpack(argument.words) }
			if argument.set.string then words[#words + 1] = "PNG file" end
			for _, word in ipairs(words) do
				local chosen = { unpack(first, 1, #form.types) }
				chosen[position] = word
				add(chosen)
			end
		end
		return list
	end
	local function argumentsOf(form, self, chosen)
		local before = form.method and 1 or 0
		local args = { self or nil }
		for position = 1, #form.types do args[before + position] = make(chosen[position]) end
		return args, before + #form.types
	end
	-- stale stack slots left holding numbers, so a value read from a slot
	-- never pushed shows as the wild pointer it is
	local filler = {}
	for i = 1, 1000 do filler[i] = 0.5 end
	local function dirtyStack() return select("#", unpack(filler)) end

	local function step(label)
		progress:write(label, "\n")
		progress:flush()
	end
	-- A few methods of the object's class that need no argument, getters
	-- first: what reads or hands on its state.
	local function readersOf(object)
		local getters, others = {}, {}
		for _, form in ipairs(sections[kit.classOf(object) or ""] or {}) do
			local takesNone = form.method and not skipped(form.key, knownRefusalFailures)
			for _, argument in ipairs(form.types) do takesNone = takesNone and argument.optional end
			if takesNone then
				local list = (form.name:match("^get%u") or form.name:match("^is%u")) and getters or others
				list[#list + 1] = form.name
			end
		end
		for _, name in ipairs(others) do getters[#getters + 1] = name end
		return { unpack(getters, 1, math.min(3, #getters)) }
	end
	-- The object used again: tostring and a few readers; what each reader
	-- gave, when it is a plain value.
	local function useAgain(where, object)
		local read = {}
		if kit.classOf(object) == nil then return read end
		dirtyStack()
		step(where .. ": tostring")
		pcall(tostring, object)
		for i, name in ipairs(readersOf(object)) do
			dirtyStack()
			step(where .. ": " .. name)
			local ok, value = pcall(function() return object[name](object) end)
			local plain = type(value) == "string" or type(value) == "number" or type(value) == "boolean"
			read[i] = { name = name, value = ok and plain and value or nil }
		end
		return read
	end
	-- what failed beyond a crash or a report, for the parent
	local function complain(form, text) step("FAILED " .. form.key .. "\t" .. text) end

	for i = 4, #arg do
		local form = byKey[arg[i]]
		step("form " .. arg[i])
		for _, chosen in ipairs(form and variants(form) or {}) do
			local where = form.key .. "(" .. table.concat(chosen, ", ") .. ")"
			local args, count = argumentsOf(form, false, chosen)
			local self = kit.selfOf(form, ready)
			local fn = kit.lookUp(form, self)
			if fn then
				-- (first, while the engine's tables are as small as they get
				-- here: a call that records much makes them grow under it)
				if form.method then args[1] = self end
				local ranWhole, results = false, nil
				for try = 1, maxTries do
					step(where .. ": allocation " .. try .. " refused")
					results = { refusals.call(try - 1, fn, unpack(args, 1, count)) }
					if not results[1] then
						ranWhole = true
						break
					end
				end
				-- what the failed tries left unreachable goes, finalizers and all
				step(where .. ": collected")
				collectgarbage()
				collectgarbage()
				dirtyStack()
				step(where .. ": again")
				local again, message = pcall(fn, unpack(args, 1, count))
				local read = form.method and useAgain(where, self) or {}
				-- Two untouched objects, called twice each with the same
				-- arguments: whether a repeat works, and what reads the same
				-- from both (what the calls with refusals must leave alike).
				local untouched = {}
				for round = 1, 2 do
					local base = kit.selfOf(form, ready)
					if form.method then args[1] = base end
					step(where .. ": twice on untouched object " .. round)
					pcall(fn, unpack(args, 1, count))
					local twice = pcall(fn, unpack(args, 1, count))
					untouched[round] = { twice = twice, read = form.method and useAgain(where .. " untouched", base) or {} }
				end
				if untouched[1].twice and not again and ranWhole then
					complain(form, where .. ": works twice on an untouched object, not again after the refusals: "
						.. tostring(message))
				end
				for r, reading in ipairs(read) do
					local expected, alike = untouched[1].read[r], untouched[2].read[r]
					if ranWhole and expected and alike and expected.value ~= nil and expected.value == alike.value
						and reading.value ~= expected.value then
						local function shown(value) return (tostring(value):sub(1, 120):gsub("\n", "\\n")) end
						complain(form, ("%s: %s reads '%s' after the refusals, '%s' on an untouched object"):format(where,
							reading.name, shown(reading.value), shown(expected.value)))
					end
				end
				-- what the whole run returned
				for r = 3, table.maxn(results) do useAgain(where .. " result " .. (r - 2), results[r]) end
				if not ranWhole then step(where .. ": still refused after " .. maxTries .. " tries") end
				results = nil
				collectgarbage()
			end
		end
	end
	step("done")
	progress:close()
	return
end

-- The parent: (a) in batches of forms, then (b), a child each.
local options, only = {}, {}
do
	local i = 1
	while i <= #arg do
		if arg[i] == "--form" and arg[i + 1] then
			only[#only + 1] = arg[i + 1]
			i = i + 1
		else
			options[arg[i]] = true
		end
		i = i + 1
	end
end
local all = options["--all"]
local scratch = os.tmpname()
os.remove(scratch)
assert(lfs.mkdir(scratch))
local listing = scratch .. "/forms"
listForms(listing)
local forms, sections, order = readForms(listing)
local known = {}
for _, form in ipairs(forms) do known[form.key] = true end
for _, key in ipairs(only) do
	if not known[key] then
		io.stderr:write("no call form ", key, " in the reference (tools/reference.lua --forms)\n")
		os.exit(2)
	end
end
local refusalsLibrary = os.getenv("KIVO_REFUSALS")
if not refusalsLibrary or not lfs.attributes(refusalsLibrary) then
	io.stderr:write("KIVO_REFUSALS must name the refusals library (the build's kivo-refusals)\n")
	os.exit(2)
end
-- the refusals' library ahead of the sanitizer's runtime is wanted
local asanOptions = (os.getenv("ASAN_OPTIONS") or "") .. ":verify_asan_link_order=0"
-- what the host's services (GStreamer, GLib, ...) keep for the process is
-- no leak of ours: a movie player given a file starts them
local lsanOptions = (os.getenv("LSAN_OPTIONS") or "") .. ":suppressions=" .. root
	.. "/tests/lua/kivo-iphone/services-leaks.supp:print_suppressions=0"

-- A finding is replayed by scripts/sweep.sh with the runner's build and the
-- form alone, both ways and with every argument list.
local function absolute(folder)
	local shell = io.popen("cd " .. quote(folder) .. " && pwd")
	local path = shell:read("*l")
	shell:close()
	return path or folder
end
local absoluteRoot = absolute(root)
local build = absolute((KivoScriptTest.kivo:match("^(.*)/src/kivo%-cli/[^/]*$") or "."))
local function replay(section, keys)
	local words = { "bash", quote(absoluteRoot .. "/scripts/sweep.sh"), "--build", quote(build),
		section == "refused" and "--refusals" or "--hostile" }
	for _, key in ipairs(keys) do words[#words + 1] = "--form " .. quote(key) end
	return table.concat(words, " ")
end
local findings, found = {}, {}
local function finding(section, keys, text)
	local name = section .. " " .. table.concat(keys, " ") .. ": " .. (text:match("^[^\n]*") or "")
	if found[name] then return end
	found[name] = true
	findings[#findings + 1] = ("%s %s: %s\n  replay: %s"):format(section, table.concat(keys, " "), text,
		replay(section, keys))
end

-- a child's end, from the wait status os.execute gives; the shell and
-- timeout give a signal that ended their command as 128 + its number
local signalNames = { "SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE", "SIGKILL",
	"SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGPIPE", "SIGALRM", "SIGTERM" }
local childSeconds = 900
local function ended(status)
	local function signal(number) return signalNames[number] or ("signal " .. number) end
	if status % 256 ~= 0 then return "killed by " .. signal(status % 128) end
	local code = math.floor(status / 256)
	if code == 124 then return ("stopped after %d s"):format(childSeconds) end
	if code > 128 and code < 128 + 65 then return "killed by " .. signal(code - 128) end
	return "exit status " .. code
end

-- One child over a list of forms: what it called, how it ended.
local childNumber, cappedCalls = 0, 0
local function runChild(mode, keys, environment)
	childNumber = childNumber + 1
	local progress, output = scratch .. "/progress", scratch .. "/output"
	os.remove(progress)
	-- (each child in a folder of its own: a delete given "" empties it)
	local folder = scratch .. "/child" .. childNumber
	assert(lfs.mkdir(folder))
	local quoted = {}
	for i, key in ipairs(keys) do quoted[i] = quote(key) end
	local command = "cd " .. quote(folder) .. " && LSAN_OPTIONS=" .. quote(lsanOptions) .. " " .. environment
		.. " timeout " .. childSeconds .. " " .. runner() .. " " .. quote(arg[0]) .. " " .. mode .. " " .. quote(listing)
		.. " " .. quote(progress) .. " " .. table.concat(quoted, " ") .. " >" .. quote(output) .. " 2>&1"
	local run = { status = os.execute(command), started = {}, complaints = {} }
	local printed = readAll(output) or ""
	local steps = readAll(progress) or ""
	run.last = steps:match("([^\n]*)\n$") or "(none)"
	run.done = run.last == "done"
	for key in steps:gmatch("form ([^\n]*)") do run.started[#run.started + 1] = key end
	for key, text in steps:gmatch("FAILED ([^\t\n]*)\t([^\n]*)") do
		run.complaints[#run.complaints + 1] = { key = key, text = text }
	end
	-- (found plainly: what a child prints may be one long line; exit status
	-- 1 after the last call is the runner reporting a callback's error,
	-- given to debugCall, in its status)
	local report = printed:find("Sanitizer", 1, true) or printed:find("runtime error:", 1, true)
	run.clean = (run.status == 0 or run.status == 256) and run.done and not report
	-- (calls that met a refusal still at the cap ran the rest unrefused)
	cappedCalls = cappedCalls + select(2, steps:gsub("still refused after", ""))
	run.told = ("%s, last call: %s\n%s"):format(ended(run.status), run.last,
		report and printed:sub(math.max(1, report - 200), report + 6000) or printed:sub(-2000))
	return run
end

-- Sweeps a list of forms in children: a child that dies names the form it
-- died in, and the rest of the list goes on in a new child; a report after
-- the last call (a leak at the child's exit) is narrowed down by halves to
-- the forms it comes from. False when something was found.
local function sweepForms(section, mode, keys, environment)
	local clean = true
	while #keys > 0 do
		local run = runChild(mode, keys, environment)
		for _, complaint in ipairs(run.complaints) do
			finding(section, { complaint.key }, complaint.text)
			clean = false
		end
		if run.clean then return clean end
		clean = false
		local died = not run.done and run.started[#run.started]
		if died then
			finding(section, { died }, run.told)
			local rest = {}
			for i = #run.started + 1, #keys do rest[#rest + 1] = keys[i] end
			keys = rest
		elseif run.done and #keys > 1 then
			local half = math.ceil(#keys / 2)
			io.write(("  %s: a report after the last call of %d forms, each half alone\n"):format(section, #keys))
			io.flush()
			local first = sweepForms(section, mode, { unpack(keys, 1, half) }, environment)
			local second = sweepForms(section, mode, { unpack(keys, half + 1) }, environment)
			if first and second then finding(section, keys, "neither half alone fails: " .. run.told) end
			return false
		else
			finding(section, keys, run.told)
			return false
		end
	end
	return clean
end

local started = os.time()
local function sweepBatches(section, mode, batches, environment)
	for number, keys in ipairs(batches) do
		local capped = cappedCalls
		local clean = sweepForms(section, mode, keys, environment)
		capped = cappedCalls - capped
		io.write(("%s %d/%d: %d forms %s%s (%d s)\n"):format(section, number, #batches, #keys,
			clean and "clean" or "FAILED", capped > 0 and (", %d calls still refused at the cap"):format(capped) or "",
			os.time() - started))
		io.flush()
	end
end
local function keysOf(list)
	local keys = {}
	for _, section in ipairs(list) do
		for _, form in ipairs(sections[section]) do keys[#keys + 1] = form.key end
	end
	return keys
end

-- (a): every form, in batches of classes, or the forms named
if not options["--refusals"] then
	local batches = {}
	if #only > 0 then
		batches[1] = only
	else
		local batchSize = all and 1 or math.ceil(#order / 8)
		for first = 1, #order, batchSize do
			batches[#batches + 1] = keysOf({ unpack(order, first, math.min(first + batchSize - 1, #order)) })
		end
	end
	sweepBatches("swept", "--child", batches, "KIVO_SWEEP_ALL=" .. ((all or #only > 0) and "1" or "0"))
end

-- (b): every form, or the forms that once failed, a form of each class
-- (each day the next of its forms) and a sample drawn from the seed
local refusable = {}
for _, form in ipairs(forms) do
	if not skipped(form.key, knownRefusalFailures) then refusable[#refusable + 1] = form.key end
end
local chosen = {}
if options["--hostile"] then
	chosen = {}
elseif #only > 0 then
	chosen = only
elseif not all then
	local seed = tonumber(os.getenv("KIVO_SWEEP_SEED") or "") or math.floor(os.time() / 86400)
	local sampleSize = tonumber(os.getenv("KIVO_SWEEP_SAMPLE") or "") or 300
	local taken = {}
	local function take(key)
		if not taken[key] and not skipped(key, knownRefusalFailures) then
			chosen[#chosen + 1] = key
			taken[key] = true
		end
	end
	for _, key in ipairs(alwaysRefused) do take(key) end
	local classes = 0
	for _, section in ipairs(order) do
		local own = {}
		for _, form in ipairs(sections[section]) do
			if not skipped(form.key, knownRefusalFailures) then own[#own + 1] = form.key end
		end
		if #own > 0 then
			take(own[seed % #own + 1])
			classes = classes + 1
		end
	end
	io.write(("refusals: a form of each of %d classes and %d forms drawn, with seed %d (KIVO_SWEEP_SEED=%d repeats them)\n")
		:format(classes, sampleSize, seed, seed))
	-- (a generator of our own: the same seed draws the same forms with any runner)
	local state = seed % 2147483646 + 1
	local function draw(n)
		state = state * 48271 % 2147483647
		return state % n + 1
	end
	local pool = {}
	for _, key in ipairs(refusable) do
		if not taken[key] then pool[#pool + 1] = key end
	end
	for _ = 1, math.min(sampleSize, #pool) do
		local i = draw(#pool)
		take(pool[i])
		pool[i] = pool[#pool]
		pool[#pool] = nil
	end
end
local refuseEnvironment = "ASAN_OPTIONS=" .. quote(asanOptions) .. " LD_PRELOAD=" .. quote(refusalsLibrary)
local batches = {}
if all and not options["--hostile"] and #only == 0 then
	for _, section in ipairs(order) do
		local batch = {}
		for _, form in ipairs(sections[section]) do
			if not skipped(form.key, knownRefusalFailures) then batch[#batch + 1] = form.key end
		end
		if #batch > 0 then batches[#batches + 1] = batch end
	end
else
	local perChild = math.max(1, math.ceil(#chosen / 4))
	for first = 1, #chosen, perChild do
		batches[#batches + 1] = { unpack(chosen, first, math.min(first + perChild - 1, #chosen)) }
	end
end
sweepBatches("refused", "--refuse", batches, refuseEnvironment)

os.execute("rm -rf " .. quote(scratch))
if #findings > 0 then
	io.stderr:write(table.concat(findings, "\n\n"), "\n")
	os.exit(1)
end
print("every documented call form survived hostile arguments and memory running out")
