-- The script reference, written from the classes a runner's context has
-- registered, so it lists exactly what scripts can call:
--
--   kivo tools/reference.lua docs/reference.md           writes the file
--   kivo tools/reference.lua --check docs/reference.md   exits 1 when it differs
--   kivo tools/reference.lua --draft [CLASS ...]         drafts missing entries
--
-- Options: --notes DIR reads the notes from DIR (default: docs/reference-notes/);
-- --allow-unfilled lets --check pass while entries lack their form;
-- --signatures prints each function's checked signature; --forms prints
-- each function's arguments as its form gives them (the call-form sweep's
-- list); --worksheets DIR
-- with --draft writes DIR/<Class>.txt, each drafted function's binding
-- source beside its draft.
--
-- A class is a global table with `getClassName`. Factory classes (made with
-- `new`) have an interface table of methods; singletons keep their functions
-- in the class table. The registry records no base class, so the classes a
-- class extends come from the `new` a class derived in Lua wraps, and for
-- the C++ classes from the headers under src/ (the nearest ancestors that
-- are script classes). Interface tables hold every inherited method,
-- so each section lists only what its bases lack. Lua tables have no order:
-- every list is sorted, and no value that varies between runs (addresses,
-- attribute numbers) is written.
--
-- What each entry says comes from the notes, one file per class
-- (docs/reference-notes/<Class>.lua; docs/reference-notes/object.lua for the methods
-- every object has):
--
--   return {
--       about = "one line on the class",
--       notes = { "a paragraph on what users trip on", ... },
--       functions = {
--           setLoc = { "(x: number = 0, y: number = 0, z: number = 0) -> nothing", "what it does" },
--       },
--       values = {   -- constants and fields, grouped by what they are for
--           { "what the group is for", "NAME", { "NAME2", "what this one means" }, ... },
--           { "set only in a game run", "appID", absent = true },  -- may be missing from a script run
--       },
--   }
--
-- Functions several classes have from a C++ base that is no script class
-- (node, stream, deck) are written once in docs/reference-notes/shared/<name>.lua
-- and taken in with `functions = include("node", { own entries })`, where
-- `local include = ...` opens the file.
--
-- A form is `(arguments) -> returns`. An argument is `name: type` or
-- `name: type = default` (optional), or `...: type` last; a type is number,
-- integer, string, boolean, table, function, thread, userdata, any, nil or a
-- class name, or several joined by `|`. The returns are `nothing` or a list
-- in the same style. Each binding's signature check is recorded by calling
-- the function with no arguments (in a child process, under the runner's
-- `kivo.signatures` probe): the form's first arguments must be the checked
-- ones, required and of the checked types, or the run fails. An entry
-- without its line (the drafting leaves `{ form, TODO }`) is unfilled: it is
-- listed by name only and fails --check unless --allow-unfilled is given.

local options, positional = {}, {}
do
	local i = 1
	while arg[i] do
		local option = arg[i]
		if option == "--check" or option == "--allow-unfilled" or option == "--signatures" or option == "--forms" or option == "--probe"
			or option == "--draft" then
			options[option:sub(3)] = true
		elseif option == "--notes" or option == "--worksheets" then
			i = i + 1
			options[option:sub(3)] = arg[i]
		else
			positional[#positional + 1] = option
		end
		i = i + 1
	end
end
-- (with --draft, the classes to draft for: none names all)
local outPath = not options.draft and positional[1]
if not outPath and not options.signatures and not options.forms and not options.draft then
	io.stderr:write("usage: kivo tools/reference.lua [--check] [--allow-unfilled] [--notes DIR] docs/reference.md\n"
		.. "       kivo tools/reference.lua --signatures | --forms\n"
		.. "       kivo tools/reference.lua --draft [--notes DIR] [--worksheets DIR] [CLASS ...]\n")
	os.exit(2)
end
local here = arg[0]:match("^(.*)/[^/]*$") or "."

-- The letters a binding's signature check tests (any other, "." or "*", lets
-- the argument be), each with the types a form may name for it; a draft
-- writes the first.
local signatureLetters = {
	B = { "boolean" }, C = { "thread" }, F = { "function" }, L = { "lightuserdata" },
	N = { "number", "integer" }, S = { "string" }, T = { "table" }, U = { "userdata", "object" },
}
local notesFolder = options.notes or here .. "/../docs/reference-notes"

-- the runner running this script: the lowest index of arg
local lowest = 0
while arg[lowest - 1] do lowest = lowest - 1 end
local function quote(text) return "'" .. text:gsub("'", "'\\''") .. "'" end
local function runnerCommand(toolArguments)
	local words = { quote(arg[lowest]) }
	for i = lowest + 1, -1 do words[#words + 1] = quote(arg[i]) end
	words[#words + 1] = "--platform-url"
	words[#words + 1] = quote(arg[0])
	return table.concat(words, " ") .. " " .. toolArguments
end

-- Games always have the platform URL back end; a script run has it with
-- --platform-url: the reference is written from a context that has it.
if not rawget(_G, "KIVOHttpTaskNSURL") then
	for i = lowest + 1, -1 do
		if arg[i] == "--platform-url" then error("KIVOHttpTaskNSURL is missing even with --platform-url") end
	end
	local again = {}
	for i = 1, #arg do again[#again + 1] = quote(arg[i]) end
	local status = os.execute(runnerCommand(table.concat(again, " ")))
	os.exit(math.floor(status / 256))
end

-- A file's bytes, or nil when it does not open; and a file written whole.
local function readAll(path)
	local file = io.open(path, "rb")
	if not file then return nil end
	local text = file:read("*a")
	file:close()
	return text
end
local function writeAll(path, text)
	local file = assert(io.open(path, "wb"))
	file:write(text)
	file:close()
end

local function sortedKeys(set)
	local keys = {}
	for key in pairs(set) do keys[#keys + 1] = key end
	table.sort(keys)
	return keys
end

-- what every factory class (or every singleton) inherits from the base object
local function commonNames(classes)
	local common
	for _, class in ipairs(classes) do
		if not common then
			common = {}
			for name in pairs(class.names) do common[name] = true end
		else
			for name in pairs(common) do
				if not class.names[name] then common[name] = nil end
			end
		end
	end
	return common or {}
end

-- Functions (methods, class functions) and other members of a table,
-- leaving out the metamethods and the functions every class table has.
local classMachinery = { new = true, extend = true, getClassName = true, getInterfaceTable = true }
local function members(table, skip)
	local functions, constants, fields = {}, {}, {}
	for key, value in pairs(table) do
		if type(key) == "string" and not key:match("^__") and not (skip and skip[key]) then
			local kind = type(value)
			if kind == "function" then
				functions[key] = true
			elseif kind == "number" or kind == "string" or kind == "boolean" then
				constants[key] = true
			else
				fields[key] = kind
			end
		end
	end
	return functions, constants, fields
end

-- the classes, each with every global name it goes by
local byTable, classes = {}, {}
for _, globalName in ipairs(sortedKeys(_G)) do
	local value = rawget(_G, globalName)
	-- a singleton extended in Lua is published as a userdata whose metatable is its class table
	if type(value) == "userdata" then value = getmetatable(value) end
	if type(globalName) == "string" and type(value) == "table" and type(rawget(value, "getClassName")) == "function" then
		local class = byTable[value]
		if not class then
			local ok, className = pcall(value.getClassName)
			class = { table = value, globals = {}, className = ok and type(className) == "string" and className or nil }
			byTable[value] = class
			classes[#classes + 1] = class
		end
		class.globals[#class.globals + 1] = globalName
	end
end

for _, class in ipairs(classes) do
	-- the name the class gives itself when a global carries it, else its first global
	class.name = class.globals[1]
	for _, globalName in ipairs(class.globals) do
		if globalName == class.className then class.name = globalName end
	end
	class.aliases = {}
	for _, globalName in ipairs(class.globals) do
		if globalName ~= class.name then class.aliases[#class.aliases + 1] = globalName end
	end
	local interface = rawget(class.table, "getInterfaceTable") and class.table.getInterfaceTable()
	class.factory = type(interface) == "table"
	class.classFunctions, class.constants, class.fields = members(class.table, classMachinery)
	if class.factory then
		class.interface = interface
		class.methods = members(interface)
		class.names = class.methods
	else
		class.names = class.classFunctions
	end
end
table.sort(classes, function(a, b) return a.name < b.name end)

-- The files under a folder and its subfolders, in name order, each given to visit(path).
local function walk(folder, visit)
	local names = {}
	for name in lfs.dir(folder) do
		if name ~= "." and name ~= ".." then names[#names + 1] = name end
	end
	table.sort(names)
	for _, name in ipairs(names) do
		local path = folder .. "/" .. name
		if lfs.attributes(path, "mode") == "directory" then
			walk(path, visit)
		else
			visit(path)
		end
	end
end
local sourceFolder = here .. "/../src"

-- The C++ classes' bases as the headers under src/ declare them.
local declaredBases = {}
walk(sourceFolder, function(path)
	if not path:match("%.h$") then return end
	for text in io.lines(path) do
		local className, bases = text:match("^class%s+([%w_]+)%s*:%s*([^{]*)")
		if className then
			declaredBases[className] = {}
			for base in bases:gsub("virtual%s+", ""):gmatch("public%s+([%w_]+)") do
				table.insert(declaredBases[className], base)
			end
		end
	end
end)

-- A class derived in Lua starts from copies of its base's tables, so the two
-- share method functions, which classes made in C++ never do (each gets
-- functions of its own). A class made in C++ has a `new` that is a plain
-- engine function, a C function with no upvalue (or, past the engine's
-- guard slots, one: the native function it runs), where a derived class's
-- holds two; of the classes a derived one shares methods with, the one it
-- shares most with is its base.
local byName, holders = {}, {}
for _, class in ipairs(classes) do
	byName[class.name] = class
	if class.factory then
		for name, value in pairs(class.interface) do
			if type(value) == "function" and class.methods[name] then
				holders[value] = holders[value] or {}
				table.insert(holders[value], class)
			end
		end
	end
end
-- A class whose objects only the engine makes keeps the factory's tables but
-- a `new` that refuses, a C function marked by its three upvalues.
local function refusesNew(class)
	local new = rawget(class.table, "new")
	local info = type(new) == "function" and debug.getinfo(new, "Su")
	return info and info.what == "C" and info.nups == 3
end
local function madeInCpp(class)
	local new = rawget(class.table, "new")
	local info = type(new) == "function" and debug.getinfo(new, "Su")
	return info and info.what == "C" and (info.nups < 2 or refusesNew(class))
end
local function derivedFrom(class)
	if madeInCpp(class) then return nil end
	local shared = {}
	for _, value in pairs(class.interface) do
		for _, other in ipairs(holders[value] or {}) do
			if other ~= class then shared[other] = (shared[other] or 0) + 1 end
		end
	end
	local best
	for other, n in pairs(shared) do
		if not best or n > shared[best] or (n == shared[best] and other.name < best.name) then best = other end
	end
	return best
end

-- The nearest script classes among a C++ class's declared ancestors.
local function registeredAncestors(className, found, depth)
	for _, base in ipairs(declaredBases[className] or {}) do
		local class = byName[base]
		if class and class.factory then
			found[#found + 1] = class
		elseif depth < 16 then
			registeredAncestors(base, found, depth + 1)
		end
	end
	return found
end

for _, class in ipairs(classes) do
	local derived = class.factory and derivedFrom(class)
	class.derivedInLua = derived and true
	class.bases = derived and { derived } or registeredAncestors(class.className or class.name, {}, 0)
end

-- what a class has that none of its bases has (for a class without bases,
-- what not every class has: the base object's own members are listed once)
local factories = {}
for _, class in ipairs(classes) do
	if class.factory then factories[#factories + 1] = class end
end
local baseObject = commonNames(factories)

-- (a class derived in Lua also lists the methods it replaces: the 2D
-- classes' setLoc(x, y) over the 3D setLoc(x, y, z))
local function own(class, field)
	local result = {}
	for name in pairs(class[field]) do
		local inherited = false
		for _, base in ipairs(class.bases) do
			if base[field][name] then inherited = true end
			if inherited and class.derivedInLua and field == "methods" and not baseObject[name]
				and class.interface[name] ~= base.interface[name] then
				inherited = false
			end
		end
		if field == "methods" and #class.bases == 0 and baseObject[name] then inherited = true end
		if not inherited then result[name] = class[field][name] end
	end
	return result
end

-- Every function the reference lists, as (section, name, function, method):
-- "object" is the base object's section.
local listed = {}
do
	local function add(section, names, table, method)
		for _, name in ipairs(sortedKeys(names)) do
			listed[#listed + 1] = { section = section, name = name, value = table[name], method = method }
		end
	end
	add("object", baseObject, factories[1] and factories[1].interface or {}, true)
	for _, class in ipairs(classes) do
		class.ownMethods = class.factory and own(class, "methods") or {}
		class.ownFunctions = own(class, "classFunctions")
		class.ownConstants = own(class, "constants")
		class.ownFields = own(class, "fields")
		if class.factory then add(class.name, class.ownMethods, class.interface, true) end
		add(class.name, class.ownFunctions, class.table, false)
	end
end

-- The child process (`--probe FILE`): each listed function called with no
-- arguments, its first signature check recorded (a method's self included)
-- as a line of FILE. Functions that check nothing have no line; the last
-- line says the walk got through. Calls without arguments still do things
-- (dumps, logs, switches): type checks and quiet logs are set again before
-- each one.
if options.probe then
	local probe = require "kivo.signatures"
	local file = assert(io.open(outPath, "wb"))
	for _, entry in ipairs(listed) do
		KIVOLogMgr.setTypeCheckLuaParams(true)
		KIVOLogMgr.setLogLevel(KIVOLogMgr.LOG_NONE)
		local signature = probe.record(entry.value)
		if signature then file:write(entry.section, ".", entry.name, " ", signature, "\n") end
	end
	file:write("done\n")
	file:close()
	os.exit(0)
end

local signatures = {}
do
	-- what the child prints (dumps, the sound system's start) matters only
	-- when it stops short
	local recorded, printed = os.tmpname(), os.tmpname()
	os.execute(runnerCommand("--probe " .. quote(recorded) .. " >" .. quote(printed) .. " 2>&1"))
	local complete = false
	for text in io.lines(recorded) do
		local key, signature = text:match("^(%S+) (%S+)$")
		if key then
			signatures[key] = signature
		elseif text == "done" then
			complete = true
		end
	end
	local output = readAll(printed) or ""
	os.remove(recorded)
	os.remove(printed)
	if not complete then
		io.stderr:write(output, "the signature probe stopped before its end (a function called with no arguments ended it)\n")
		os.exit(1)
	end
end

-- what a function checks beyond a method's self
local function checkedArguments(entry)
	local signature = signatures[entry.section .. "." .. entry.name] or ""
	if entry.method then signature = signature:sub(2) end
	return signature
end

if options.signatures then
	for _, entry in ipairs(listed) do
		io.write(entry.section, ".", entry.name, " ", entry.method and "method" or "function", " ",
			checkedArguments(entry), "\n")
	end
	os.exit(0)
end

-- The notes, one file per section. A file gets `include` as its `...`:
-- include(name, entries) gives the entries of shared/<name>.lua (or of
-- several, include({ name, ... }, entries): functions
-- several classes have from a base that is no script class: node, stream,
-- deck) with the file's own on top; a class need not have every shared one.
local notes, sharedNames, sharedFiles = {}, setmetatable({}, { __mode = "k" }), {}
local function include(names, entries)
	local merged, fromShared = {}, {}
	for _, name in ipairs(type(names) == "table" and names or { names }) do
		if not sharedFiles[name] then
			sharedFiles[name] = assert(loadfile(notesFolder .. "/shared/" .. name .. ".lua"))()
		end
		for key, value in pairs(sharedFiles[name]) do
			merged[key] = value
			fromShared[key] = true
		end
	end
	for key, value in pairs(entries or {}) do
		merged[key] = value
		fromShared[key] = nil
	end
	sharedNames[merged] = fromShared
	return merged
end
for name in lfs.dir(notesFolder) do
	local section = name:match("^(.+)%.lua$")
	if section then
		local chunk = assert(loadfile(notesFolder .. "/" .. name))
		notes[section] = chunk(include)
	end
end
local function notesOf(section) return notes[section] or {} end

-- Drafting (`--draft`): for each listed function that its section's notes
-- lack (entries taken in with `include` count as there), the entry
-- `name = { "(arguments) -> returns", TODO },` from its binding: the
-- arguments from the checked signature and from what the body reads
-- (ReadValue, GetLuaObject, GetVec3D, ... with their stack index and
-- fallback), the returns from its largest `return N`. Names, types the body
-- does not show and the line on what the function does are left to the
-- writer. A section without a notes file gets one; a file with a plain or
-- included `functions` table gets the drafts at its top; for any other the
-- drafts are printed, to be copied in.
if options.draft then
	local wanted = {}
	for _, name in ipairs(positional) do wanted[name] = true end
	local root = here .. "/.."

	-- each script name's registrations, { owner, function, path }: the owner
	-- is the C++ class of the registering function the entry sits in
	local files, registered = {}, {}
	walk(sourceFolder, function(path)
		if not (path:match("%.cpp$") or path:match("%.h$")) then return end
		local text = assert(readAll(path))
		files[path] = text
		local owner
		for textLine in text:gmatch("[^\n]*") do
			owner = textLine:match("^%s*void%s+([%w_]+)::[%w_]+%s*%(") or textLine:match("^%s*int%s+([%w_]+)::[%w_]+%s*%(")
				or textLine:match("^%s*static void%s+([%w_]+)::[%w_]+%s*%(") or owner
			for name, cppFunction in textLine:gmatch('{%s*"([%w_]+)"%s*,%s*&?([%w_:<>]+)%s*}') do
				registered[name] = registered[name] or {}
				table.insert(registered[name], { owner = owner, cppFunction = cppFunction, path = path })
			end
		end
	end)

	-- a binding's definition (in its file or the header or source beside
	-- it), braces matched, and where it was found
	local function bindingSource(path, cppFunction)
		local name = cppFunction:match("([%w_]+)[^:]*$"):match("^[^<]+")
		local start = "%f[%w_]" .. name .. "%s*%(lua_State%s*%*%s*[%w_]*%)%s*{"
		for _, candidate in ipairs({ path, (path:gsub("%.cpp$", ".h")), (path:gsub("%.h$", ".cpp")) }) do
			local text = files[candidate]
			local from = 1
			while text do
				local first, last = text:find(start, from)
				if not first then break end
				local lineStart = first
				while lineStart > 1 and text:sub(lineStart - 1, lineStart - 1) ~= "\n" do lineStart = lineStart - 1 end
				if not text:sub(lineStart, first - 1):find(";", 1, true) then
					local depth = 0
					for i = last, #text do
						local c = text:sub(i, i)
						if c == "{" then
							depth = depth + 1
						elseif c == "}" then
							depth = depth - 1
							if depth == 0 then return text:sub(lineStart, i), candidate end
						end
					end
				end
				from = last + 1
			end
		end
		return nil, path
	end

	local numberTypes = {}
	for typeName in ("float double int int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t size_t "
		.. "lua_Number lua_Integer u32 s32 float_t"):gmatch("%S+") do
		numberTypes[typeName] = true
	end
	local function draftDefault(text)
		text = ({ nullptr = "nil" })[text] or text
		if text:match("^self%->m[%w_]+$") then return "unchanged" end
		if text:match("^%-?[%d.]+f?$") then text = text:gsub("f$", ""):gsub("%.0*$", "") end
		return text
	end

	-- stack index -> { name, type, default }
	local function draftArguments(source, checked, method)
		local first = method and 2 or 1
		local found = {}
		local function put(index, kind, default, name)
			index = tonumber(index)
			if index < first or found[index] then return end
			found[index] = { name or "a" .. (index - first + 1), kind, default }
		end
		for i = 1, #checked do
			local letter = checked:sub(i, i)
			put(first + i - 1, signatureLetters[letter] and signatureLetters[letter][1] or "any")
		end
		if not source then return found end
		for cppType, index, default in source:gmatch("ReadValue<%s*([%w_:%s%*]-)%s*>%(%s*(%d+)%s*,%s*([^;()]*)%)") do
			local kind = numberTypes[cppType] and "number" or cppType == "bool" and "boolean"
				or cppType:find("char", 1, true) and "string" or "any"
			put(index, kind, draftDefault(default:match("^(.-)%s*$")))
		end
		for className, index in source:gmatch("GetLuaObject<%s*([%w_]+)%s*>%(%s*(%d+)") do put(index, className, "nil") end
		for index in source:gmatch("GetVec3D<[%w_]+>%(%s*(%d+)%s*%)") do
			for offset, axis in ipairs({ "x", "y", "z" }) do put(index + offset - 1, "number", "0", axis) end
		end
		for index in source:gmatch("GetRect<[%w_]+>%(%s*(%d+)%s*%)") do
			for offset, part in ipairs({ "xMin", "yMin", "xMax", "yMax" }) do put(index + offset - 1, "number", "0", part) end
		end
		for index, defaultText in source:gmatch("ReadColor%w*%(%s*(%d+)%s*,([^)]*)%)") do
			local defaults = {}
			for default in (defaultText .. ","):gmatch("%s*([^,]-)%s*,") do defaults[#defaults + 1] = default:gsub("f$", "") end
			for offset, part in ipairs({ "r", "g", "b", "a" }) do put(index + offset - 1, "number", defaults[offset] or "0", part) end
		end
		for kind, index in source:gmatch("lua_to(%a+)%(%s*[%w_]+%s*,%s*(%d+)%)") do
			if kind == "string" or kind == "number" or kind == "boolean" then put(index, kind) end
		end
		for _, reader in ipairs({ "HasTypeAt", "lua_type", "IsType" }) do
			for index, luaType in source:gmatch(reader .. "%(%s*[%w_]*%s*,?%s*(%d+)%s*%)?%s*[=!]?=?%s*,?%s*LUA_T([%w_]+)") do
				luaType = luaType:lower()
				put(index, luaType == "lightuserdata" and "userdata" or luaType, "nil")
			end
		end
		return found
	end

	local function draftReturns(source)
		if not source then return "?" end
		local count = 0
		for n in source:gmatch("return%s+(%d+)%s*;") do count = math.max(count, tonumber(n)) end
		if count == 0 then return "nothing" end
		local returns = {}
		for i = 1, count do returns[i] = "r" .. i .. ": ?" end
		return table.concat(returns, ", ")
	end

	local function draftForm(found)
		local indices, parts = sortedKeys(found), {}
		for _, index in ipairs(indices) do
			local argument = found[index]
			parts[#parts + 1] = argument[1] .. ": " .. argument[2] .. (argument[3] and " = " .. argument[3] or "")
		end
		return "(" .. table.concat(parts, ", ") .. ")"
	end

	local drafts, sections = {}, {}
	for _, entry in ipairs(listed) do
		local known = notesOf(entry.section).functions
		if (not next(wanted) or wanted[entry.section]) and not (known and known[entry.name]) then
			local candidates = registered[entry.name] or {}
			local chosen = candidates[1]
			for _, candidate in ipairs(candidates) do
				if candidate.owner == entry.section then chosen = candidate break end
			end
			local source, path
			if chosen then source, path = bindingSource(chosen.path, chosen.cppFunction) end
			local checked = checkedArguments(entry)
			local form = draftForm(draftArguments(source, checked, entry.method)) .. " -> " .. draftReturns(source)
			if not drafts[entry.section] then
				drafts[entry.section] = {}
				sections[#sections + 1] = entry.section
			end
			table.insert(drafts[entry.section], { name = entry.name, source = source, path = path, checked = checked,
				text = entry.name .. " = { " .. string.format("%q", form) .. ", TODO }," })
		end
	end

	if options.worksheets then lfs.mkdir(options.worksheets) end
	for _, section in ipairs(sections) do
		local entries = drafts[section]
		if options.worksheets then
			local sheet = {}
			for _, draft in ipairs(entries) do
				local where = draft.path and draft.path:gsub("^" .. root:gsub("%p", "%%%0") .. "/", "") or "?"
				sheet[#sheet + 1] = string.format("==== %s.%s  checked '%s'  %s\n%s\n%s\n\n", section, draft.name,
					draft.checked, where, draft.text, draft.source or "(source not found)")
			end
			writeAll(options.worksheets .. "/" .. section .. ".txt", table.concat(sheet))
		end
		local lines = {}
		for _, draft in ipairs(entries) do lines[#lines + 1] = "\t\t" .. draft.text .. "\n" end
		local path = notesFolder .. "/" .. section .. ".lua"
		local existing = readAll(path)
		if not existing then
			writeAll(path, "local TODO\n\nreturn {\n\tfunctions = {\n" .. table.concat(lines) .. "\t},\n}\n")
		else
			-- the first line that opens the functions table, plain or through include
			local opening = existing:match("^()\tfunctions = {\n") or existing:match("\n()\tfunctions = {\n")
				or existing:match("\n()\tfunctions = include%([^\n]*{\n")
			if opening then
				local lineEnd = existing:find("\n", opening, true)
				existing = existing:sub(1, lineEnd) .. table.concat(lines) .. existing:sub(lineEnd + 1)
				if not existing:match("^local TODO\n") then existing = "local TODO\n\n" .. existing end
				writeAll(path, existing)
			else
				io.write("-- ", section, "\n", table.concat(lines))
			end
		end
	end
	os.exit(0)
end

local problems, unfilled = {}, {}
local function problem(text) problems[#problems + 1] = text end

local letterOfType = {}
for letter, typeNames in pairs(signatureLetters) do
	for _, typeName in ipairs(typeNames) do letterOfType[typeName] = letter end
end
local otherTypes = { any = true, ["nil"] = true }
local function checkType(where, text)
	local letters = {}
	for word in (text .. "|"):gmatch("([^|]*)|") do
		word = word:match("^%s*(.-)%s*$")
		if letterOfType[word] then
			letters[letterOfType[word]] = true
		elseif byName[word] then
			letters.U = true
		elseif otherTypes[word] then
			letters[word] = true
		else
			problem(where .. ": unknown type '" .. word .. "'")
		end
	end
	return letters
end

-- (arguments) -> returns, as a list of { name, type, default }
local function parseForm(where, form)
	local argumentText, returns = form:match("^%((.-)%)%s*%->%s*(.-)%s*$")
	if not argumentText or returns == "" then
		problem(where .. ": a form is `(arguments) -> returns`, not `" .. form .. "`")
		return nil
	end
	local arguments = {}
	if argumentText:match("%S") then
		-- defaults may hold commas inside braces or quotes: split at top-level commas
		local depth, start, quoted = 0, 1, nil
		local pieces = {}
		for i = 1, #argumentText + 1 do
			local c = argumentText:sub(i, i)
			if quoted then
				if c == quoted then quoted = nil end
			elseif c == '"' or c == "'" then
				quoted = c
			elseif c == "{" or c == "(" or c == "[" then
				depth = depth + 1
			elseif c == "}" or c == ")" or c == "]" then
				depth = depth - 1
			elseif (c == "," and depth == 0) or c == "" then
				pieces[#pieces + 1] = argumentText:sub(start, i - 1)
				start = i + 1
			end
		end
		for _, piece in ipairs(pieces) do
			local name, typeText, default = piece:match("^%s*([%w_%.]+)%s*:%s*([^=]-)%s*=%s*(.-)%s*$")
			if not name then
				name, typeText = piece:match("^%s*([%w_%.]+)%s*:%s*(.-)%s*$")
			end
			if not name or typeText == "" then
				problem(where .. ": an argument is `name: type` or `name: type = default`, not `" .. piece .. "`")
				return nil
			end
			arguments[#arguments + 1] = { name = name, types = typeText, letters = checkType(where, typeText),
				optional = default ~= nil or name == "..." }
		end
	end
	for i, argument in ipairs(arguments) do
		if argument.name == "..." and i < #arguments then problem(where .. ": `...` comes last") end
		if i > 1 and arguments[i - 1].optional and not argument.optional then
			problem(where .. ": a required argument after an optional one")
		end
	end
	return arguments
end

-- the form's first arguments against the checked signature
local function checkForm(where, arguments, checked)
	for position = 1, #checked do
		local letter = checked:sub(position, position)
		local argument = arguments[position]
		if signatureLetters[letter] then
			if not argument or argument.optional then
				problem(where .. ": the binding checks argument " .. position .. " (" .. letter
					.. "), so the form needs it, required (checked: " .. checked .. ")")
			else
				local only = true
				for key in pairs(argument.letters) do
					if key ~= letter then only = false end
				end
				if not only then
					problem(where .. ": argument " .. position .. " (" .. argument.name .. ") is checked as "
						.. letter .. " (checked: " .. checked .. ")")
				end
			end
		end
	end
end

-- `--forms`: a line per listed function with a form, tab-separated: the
-- section and name, "method" or "function", then each argument's types
-- (`|`-joined, `?` after an optional one)
if options.forms then
	for _, entry in ipairs(listed) do
		local note = notesOf(entry.section).functions
		note = note and note[entry.name]
		local arguments = type(note) == "table" and type(note[1]) == "string"
			and parseForm(entry.section .. "." .. entry.name, note[1])
		if arguments then
			local fields = { entry.section .. "." .. entry.name, entry.method and "method" or "function" }
			for _, argument in ipairs(arguments) do
				fields[#fields + 1] = argument.types:gsub("%s", "") .. (argument.optional and "?" or "")
			end
			io.write(table.concat(fields, "\t"), "\n")
		end
	end
	os.exit(0)
end

-- the entry of a listed function: its rendered text, or nil while unfilled
local function functionEntry(entry)
	local where = entry.section .. "." .. entry.name
	local note = notesOf(entry.section).functions
	note = note and note[entry.name]
	if type(note) ~= "table" or type(note[1]) ~= "string" or type(note[2]) ~= "string" then
		unfilled[#unfilled + 1] = where
		return nil
	end
	local arguments = parseForm(where, note[1])
	if arguments then checkForm(where, arguments, checkedArguments(entry)) end
	return "`" .. entry.name .. note[1]:gsub("%s*%->%s*", " -> ", 1) .. "`: " .. note[2]
end

-- every function and value a section's notes name must be in the reference
do
	local listedIn = {}
	for _, entry in ipairs(listed) do
		listedIn[entry.section] = listedIn[entry.section] or {}
		listedIn[entry.section][entry.name] = true
	end
	for _, section in ipairs(sortedKeys(notes)) do
		local class = byName[section]
		if section ~= "object" and not class then problem("notes for " .. section .. ", which is no class") end
		local functions = notes[section].functions or {}
		local fromShared = sharedNames[functions] or {}
		for name in pairs(functions) do
			if not fromShared[name] and not (listedIn[section] or {})[name] then
				problem(section .. "." .. name .. ": the notes name a function the section does not list")
			end
		end
		for _, group in ipairs(notes[section].values or {}) do
			for i = 2, #group do
				local name = type(group[i]) == "table" and group[i][1] or group[i]
				if class and not group.absent and not class.ownConstants[name] and not class.ownFields[name] then
					problem(section .. "." .. name .. ": the notes name a value the class does not list")
				end
			end
		end
	end
end

local out = {}
local function line(text) out[#out + 1] = text or "" end

local function anchor(name) return "#" .. name:lower() end
local function link(name) return "[" .. name .. "](" .. anchor(name) .. ")" end

local function listFunctions(title, section, names, method)
	local sorted = sortedKeys(names)
	if #sorted == 0 then return end
	line("**" .. title .. "**")
	line()
	for _, name in ipairs(sorted) do
		local text = functionEntry({ section = section, name = name, method = method })
		line("- " .. (text or "`" .. name .. "`"))
	end
	line()
end

-- values in the notes' groups, then the rest by kind, by name only
local function listValues(class)
	local grouped = {}
	for _, group in ipairs(notesOf(class.name).values or {}) do
		local entries = {}
		for i = 2, #group do
			local name, meaning = group[i], nil
			if type(name) == "table" then name, meaning = name[1], name[2] end
			grouped[name] = true
			entries[#entries + 1] = "`" .. name .. "`" .. (meaning and " (" .. meaning .. ")" or "")
		end
		line("**" .. group[1] .. "**: " .. table.concat(entries, ", ") .. ".")
		line()
	end
	for _, kind in ipairs({ { "Constants", class.ownConstants }, { "Fields", class.ownFields } }) do
		local entries = {}
		for _, name in ipairs(sortedKeys(kind[2])) do
			if not grouped[name] then
				unfilled[#unfilled + 1] = class.name .. "." .. name
				local value = kind[2][name]
				entries[#entries + 1] = "`" .. name .. "`" .. (value ~= true and " (" .. value .. ")" or "")
			end
		end
		if #entries > 0 then
			line("**" .. kind[1] .. "**: " .. table.concat(entries, ", ") .. ".")
			line()
		end
	end
end

line("# Script reference")
line()
line("Every class a script can use, as the `kivo` runner's context registers it. This file is generated:")
line("after changing a class, run `build/test/src/kivo-cli/kivo tools/reference.lua docs/reference.md`")
line("(what each entry says lives in `docs/reference-notes/<Class>.lua`); a test fails while it is stale")
line("or while an entry's arguments disagree with what the class's binding checks.")
line()
line("Factory classes make objects with `Class.new()` and are extended in Lua with `Class.extend(\"Name\", function(interface, class, superInterface, superClass) ... end)`;")
line("classes made by the engine work the same, but scripts get their objects from the engine (a sensor from its")
line("device, a task from the call that starts it) and their `new` is refused;")
line("singletons are used through the class table (`Class.function(...)`). Methods are called on an object")
line("(`prop:setLoc(10, 20)`), class functions on the class (`KIVOSim.getStep()`).")
line()
line("Each entry reads `name(arguments) -> returns`: an argument is `name: type`, or `name: type = default`")
line("when it may be left out (a class name as the type stands for an object of that class or a class")
line("derived from it, `object` for any engine object, `...` for any number of further values); `nothing`")
line("returns no value. Indices are 1-based unless the entry says otherwise.")
line()
line("Every object also has the methods of the base object, listed once here:")
line()
for _, name in ipairs(sortedKeys(baseObject)) do
	local text = functionEntry({ section = "object", name = name, method = true })
	line("- " .. (text or "`" .. name .. "`"))
end
line()
line("A class lists only what the classes it extends lack.")
line()
line("## Classes")
line()
for _, class in ipairs(classes) do
	local about = notesOf(class.name).about
	line("- " .. link(class.name) .. (about and ": " .. about or ""))
end
line()

for _, class in ipairs(classes) do
	local classNotes = notesOf(class.name)
	line("## " .. class.name)
	line()
	local facts = { not class.factory and "Singleton"
		or refusesNew(class) and "Made by the engine (its objects come from the engine; `new` logs an error and returns nothing)"
		or "Factory class" }
	if #class.bases > 0 then
		local bases = {}
		for _, base in ipairs(class.bases) do bases[#bases + 1] = link(base.name) end
		facts[#facts + 1] = "extends " .. table.concat(bases, ", ")
	end
	if #class.aliases > 0 then facts[#facts + 1] = "also the global " .. table.concat(class.aliases, ", ") end
	if class.className and class.className ~= class.name then facts[#facts + 1] = "names itself " .. class.className end
	line(table.concat(facts, "; ") .. ".")
	line()
	if classNotes.about then
		line(classNotes.about)
		line()
	end
	for _, paragraph in ipairs(classNotes.notes or {}) do
		line("Note: " .. paragraph)
		line()
	end
	if class.factory then
		listFunctions("Methods", class.name, class.ownMethods, true)
		listFunctions("Class functions", class.name, class.ownFunctions, false)
	else
		listFunctions("Functions", class.name, class.ownFunctions, false)
	end
	listValues(class)
end

local text = table.concat(out, "\n")
local failed = false
if #problems > 0 then
	io.stderr:write(table.concat(problems, "\n"), "\n")
	failed = true
end
if #unfilled > 0 then
	io.stderr:write(#unfilled .. " entries have no form or group yet (the first: " .. unfilled[1] .. ")\n")
	if options.check and not options["allow-unfilled"] then failed = true end
end
if options.check then
	if readAll(outPath) ~= text then
		io.stderr:write(outPath .. " is stale: run `kivo tools/reference.lua " .. outPath .. "` and commit it\n")
		failed = true
	end
elseif #problems == 0 then
	writeAll(outPath, text)
end
os.exit(failed and 1 or 0)
