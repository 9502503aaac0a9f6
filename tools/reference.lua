-- The script reference, written from the classes a runner's context has
-- registered, so it lists exactly what scripts can call:
--
--   kivo tools/reference.lua docs/reference.md           writes the file
--   kivo tools/reference.lua --check docs/reference.md   exits 1 when it differs
--
-- A class is a global table with `getClassName`. Factory classes (made with
-- `new`) have an interface table of methods; singletons keep their functions
-- in the class table. The registry records no base class, so the classes a
-- class extends come from the `new` a class derived in Lua wraps, and for
-- the C++ classes from the headers under src/ (the nearest ancestors that
-- are script classes). Interface tables hold every inherited method,
-- so each section lists only what its bases lack. Lua tables have no order:
-- every list is sorted, and no value that varies between runs (addresses,
-- attribute numbers) is written. One-line descriptions come from
-- reference-notes.lua beside this file.

local check = arg[1] == "--check"
local outPath = check and arg[2] or arg[1]
if not outPath then
	io.stderr:write("usage: kivo tools/reference.lua [--check] docs/reference.md\n")
	os.exit(2)
end
local here = arg[0]:match("^(.*)/[^/]*$") or "."
local notes = dofile(here .. "/reference-notes.lua")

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
		class.methods = members(interface)
		class.names = class.methods
	else
		class.names = class.classFunctions
	end
end
table.sort(classes, function(a, b) return a.name < b.name end)

-- The C++ classes' bases as the headers under src/ declare them.
local declaredBases = {}
local function readHeaders(folder)
	local names = {}
	for name in lfs.dir(folder) do
		if name ~= "." and name ~= ".." then names[#names + 1] = name end
	end
	table.sort(names)
	for _, name in ipairs(names) do
		local path = folder .. "/" .. name
		if lfs.attributes(path, "mode") == "directory" then
			readHeaders(path)
		elseif name:match("%.h$") then
			for text in io.lines(path) do
				local className, bases = text:match("^class%s+([%w_]+)%s*:%s*([^{]*)")
				if className then
					declaredBases[className] = {}
					for base in bases:gsub("virtual%s+", ""):gmatch("public%s+([%w_]+)") do
						table.insert(declaredBases[className], base)
					end
				end
			end
		end
	end
end
readHeaders(here .. "/../src")

-- A class derived in Lua starts from copies of its base's tables, so the two
-- share method functions, which classes made in C++ never do (each gets
-- functions of its own). A class made in C++ has a `new` that is a plain
-- engine function, a C function whose one upvalue is the native function
-- it runs; of the classes a derived one shares methods with, the one it
-- shares most with is its base.
local byName, holders = {}, {}
for _, class in ipairs(classes) do
	byName[class.name] = class
	if class.factory then
		for name, value in pairs(class.table.getInterfaceTable()) do
			if type(value) == "function" and class.methods[name] then
				holders[value] = holders[value] or {}
				table.insert(holders[value], class)
			end
		end
	end
end
local function madeInCpp(class)
	local new = rawget(class.table, "new")
	local info = type(new) == "function" and debug.getinfo(new, "Su")
	return info and info.what == "C" and info.nups == 1
end
local function derivedFrom(class)
	if madeInCpp(class) then return nil end
	local shared = {}
	for _, value in pairs(class.table.getInterfaceTable()) do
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
	class.bases = derived and { derived } or registeredAncestors(class.className or class.name, {}, 0)
end

-- what a class has that none of its bases has (for a class without bases,
-- what not every class has: the base object's own members are listed once)
local baseObject = commonNames((function()
	local group = {}
	for _, class in ipairs(classes) do
		if class.factory then group[#group + 1] = class end
	end
	return group
end)())

local function own(class, field)
	local result = {}
	for name in pairs(class[field]) do
		local inherited = false
		for _, base in ipairs(class.bases) do
			if base[field][name] then inherited = true end
		end
		if field == "methods" and #class.bases == 0 and baseObject[name] then inherited = true end
		if not inherited then result[name] = class[field][name] end
	end
	return result
end

local out = {}
local function line(text) out[#out + 1] = text or "" end

local function anchor(name) return "#" .. name:lower() end
local function link(name) return "[" .. name .. "](" .. anchor(name) .. ")" end

local function list(title, className, set)
	local names = sortedKeys(set)
	if #names == 0 then return end
	line("**" .. title .. "**")
	line()
	for _, name in ipairs(names) do
		local note = notes[className .. "." .. name]
		line("- `" .. name .. "`" .. (note and ": " .. note or ""))
	end
	line()
end

-- names without descriptions in one paragraph; a field also says its kind
local function inline(title, className, set, withKind)
	local names = sortedKeys(set)
	if #names == 0 then return end
	local entries = {}
	for _, name in ipairs(names) do
		local note = notes[className .. "." .. name]
		local entry = "`" .. name .. "`"
		if withKind then entry = entry .. " (" .. set[name] .. ")" end
		if note then entry = entry .. " (" .. note .. ")" end
		entries[#entries + 1] = entry
	end
	line("**" .. title .. "**: " .. table.concat(entries, ", ") .. ".")
	line()
end

line("# Script reference")
line()
line("Every class a script can use, as the `kivo` runner's context registers it. This file is generated:")
line("after changing a class, run `build/test/src/kivo-cli/kivo tools/reference.lua docs/reference.md`")
line("(descriptions live in `tools/reference-notes.lua`); a test fails while it is stale.")
line()
line("Factory classes make objects with `Class.new()` and are extended in Lua with `Class.extend(\"Name\", function(interface, class, superInterface, superClass) ... end)`;")
line("singletons are used through the class table (`Class.function(...)`). Every object also has the methods of")
line("the base object, listed once here:")
line()
for _, name in ipairs(sortedKeys(baseObject)) do
	local note = notes["object." .. name]
	line("- `" .. name .. "`" .. (note and ": " .. note or ""))
end
line()
line("A class lists only what the classes it extends lack.")
line()
line("## Classes")
line()
for _, class in ipairs(classes) do
	local note = notes[class.name]
	line("- " .. link(class.name) .. (note and ": " .. note or ""))
end
line()

for _, class in ipairs(classes) do
	line("## " .. class.name)
	line()
	local facts = { class.factory and "Factory class" or "Singleton" }
	if #class.bases > 0 then
		local bases = {}
		for _, base in ipairs(class.bases) do bases[#bases + 1] = link(base.name) end
		facts[#facts + 1] = "extends " .. table.concat(bases, ", ")
	end
	if #class.aliases > 0 then facts[#facts + 1] = "also the global " .. table.concat(class.aliases, ", ") end
	if class.className and class.className ~= class.name then facts[#facts + 1] = "names itself " .. class.className end
	line(table.concat(facts, "; ") .. ".")
	line()
	if notes[class.name] then
		line(notes[class.name])
		line()
	end
	if class.factory then
		list("Methods", class.name, own(class, "methods"))
		list("Class functions", class.name, own(class, "classFunctions"))
	else
		list("Functions", class.name, own(class, "classFunctions"))
	end
	inline("Constants", class.name, own(class, "constants"))
	inline("Fields", class.name, own(class, "fields"), true)
end

local text = table.concat(out, "\n")
if check then
	local file = io.open(outPath, "rb")
	local old = file and file:read("*a")
	if file then file:close() end
	if old ~= text then
		io.stderr:write(outPath .. " is stale: run `kivo tools/reference.lua " .. outPath .. "` and commit it\n")
		os.exit(1)
	end
else
	local file = assert(io.open(outPath, "wb"))
	file:write(text)
	file:close()
end
