-- Every documented call form called with hostile arguments: each argument
-- position given each wrong type, nil, numeric strings, NaN, infinities,
-- huge and negative numbers, empty and 1 MB strings, deep and
-- self-referencing tables, callbacks that raise; each method given a foreign
-- self; all of it with the argument type checks on and off. The forms come
-- from the reference's generator (tools/reference.lua --forms), so a class
-- or function added to the reference is swept without a change here.
--
-- The sections run in children, a batch each, which write every call before
-- making it: a child that dies (a crash, a sanitizer report, a leak at its
-- exit) names its batch and its last call.
--
--   kivo CallFormSweep.lua            the test command's run: each form once
--   kivo CallFormSweep.lua --all      each form with the checks on and off,
--                                     every section in a child of its own
--
-- (scripts/sweep.sh runs it with any runner.)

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
local knownFailures = {
}

local function skipped(key)
	local section = key:match("^([^.]+)")
	return notSwept[key] or notSwept[section .. ".*"] or knownFailures[key]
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
			local set = {}
			for word in text:gmatch("[^|]+") do set[word] = true end
			form.types[#form.types + 1] = { set = set, optional = optional == "?" }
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

-- The child: `--child FORMS PROGRESS SECTION ...`
if arg[1] == "--child" then
	local progress = assert(io.open(arg[3], "wb"))
	local wanted = {}
	for i = 4, #arg do wanted[arg[i]] = true end
	local _, sections, order = readForms(arg[2])
	KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_NONE)

	-- an object of a class, or nil when scripts cannot make one
	local function instance(className)
		local class = rawget(_G, className)
		if type(class) ~= "table" or type(rawget(class, "new")) ~= "function" then return nil end
		local ok, object = pcall(class.new)
		return ok and object or nil
	end
	local function raising() error("raised by a callback") end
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
		{ "raising callback", raising }, { "coroutine", coroutine.create(function() end) },
	}
	local foreignObject = instance("KIVOTimer")
	local foreignForProps = instance("KIVOScissorRect")
	-- a plausible value of a form's type, for the positions not under attack
	local function plausible(types)
		if types.number or types.integer then return 1 end
		if types.string then return "a" end
		if types.boolean then return true end
		if types.table then return {} end
		if types["function"] then return function() end end
		for word in pairs(types) do
			if word:match("^KIVO") then return instance(word) end
		end
		return nil
	end

	local function call(label, fn, ...)
		progress:write(label, "\n")
		progress:flush()
		pcall(fn, ...)
	end
	-- the test command's run takes each form once, the checks on for every
	-- other form; --all takes each both ways
	local both = os.getenv("KIVO_SWEEP_ALL") == "1"
	local formNumber = 0
	for _, typeCheck in ipairs({ true, false }) do
		for _, section in ipairs(order) do
			if wanted[section] then
				for _, form in ipairs(sections[section]) do
					formNumber = formNumber + 1
					if not skipped(form.key) and (both or (formNumber % 2 == 0) == typeCheck) then
						local class = rawget(_G, section)
						-- (a singleton extended in Lua is a userdata over its class table)
						if type(class) == "userdata" then class = getmetatable(class) end
						local self = form.method and instance(section == "object" and "KIVOProp" or section)
						local fn = form.method and self and self[form.name]
							or not form.method and class and rawget(class, form.name)
						if type(fn) == "function" then
							KIVOLogMgr.setTypeCheckLuaParams(typeCheck)
							local where = form.key .. (typeCheck and " (checked)" or " (unchecked)")
							local before = form.method and { self } or {}
							local args = {}
							for position, argument in ipairs(form.types) do
								for _, value in ipairs(hostile) do
									args[position] = value[2]
									call(where .. " argument " .. position .. " = " .. value[1], fn,
										unpack(before), unpack(args, 1, position))
								end
								args[position] = plausible(argument.set)
							end
							call(where .. " plausible arguments", fn, unpack(before), unpack(args, 1, #form.types))
							if form.method then
								local other = self == foreignObject and foreignForProps or foreignObject
								call(where .. " self = another class's object", fn, other, unpack(args, 1, #form.types))
								call(where .. " self = a table", fn, {}, unpack(args, 1, #form.types))
								call(where .. " self = a number", fn, 5, unpack(args, 1, #form.types))
								call(where .. " self = nil", fn)
							end
						end
					end
				end
				collectgarbage()
			end
		end
	end
	KIVOLogMgr.setTypeCheckLuaParams(true)
	progress:write("done\n")
	progress:close()
	return
end

-- The parent: the sections in batches, a child each.
local all = arg[1] == "--all"
local failures = {}
local scratch = os.tmpname()
os.remove(scratch)
assert(lfs.mkdir(scratch))
local listing = scratch .. "/forms"
listForms(listing)
local _, sections, order = readForms(listing)
local batchSize = all and 1 or math.ceil(#order / 8)
for first = 1, #order, batchSize do
	local batch = {}
	for i = first, math.min(first + batchSize - 1, #order) do batch[#batch + 1] = order[i] end
	local progress, output = scratch .. "/progress", scratch .. "/output"
	os.remove(progress)
	-- (each child in a folder of its own: a delete given "" empties it)
	local folder = scratch .. "/child" .. first
	assert(lfs.mkdir(folder))
	local command = "cd " .. quote(folder) .. " && KIVO_SWEEP_ALL=" .. (all and "1" or "0") .. " timeout 900 " .. runner() .. " " .. quote(arg[0]) .. " --child "
		.. quote(listing) .. " " .. quote(progress) .. " " .. table.concat(batch, " ") .. " >" .. quote(output) .. " 2>&1"
	local status = os.execute(command)
	local printed = readAll(output) or ""
	local steps = readAll(progress) or ""
	local last = steps:match("([^\n]*)\n$") or "(none)"
	-- (found plainly: what a child prints may be one long line)
	local report = printed:find("Sanitizer", 1, true) or printed:find("runtime error:", 1, true)
	-- (exit status 1 after the last call: the runner reports a callback's
	-- error, given to debugCall, in its status)
	local failed = (status ~= 0 and status ~= 256) or last ~= "done" or report
	if failed then
		failures[#failures + 1] = ("batch %s: status %d, last call: %s\n%s"):format(table.concat(batch, " "),
			status, last, report and printed:sub(math.max(1, report - 200), report + 6000) or printed:sub(-2000))
	end
	io.write(("swept %s: %s\n"):format(table.concat(batch, " "), failed and "FAILED" or "clean"))
	io.flush()
end
os.execute("rm -rf " .. quote(scratch))
if #failures > 0 then
	io.stderr:write(table.concat(failures, "\n\n"), "\n")
	os.exit(1)
end
print("every documented call form survived hostile arguments")
