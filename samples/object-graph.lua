-- The serializer end to end: engine objects made through a class derived
-- in Lua, wired into a graph with shared and cyclic tables, saved to a file
-- by the serializer, read back by running that file, and compared with the
-- original.
--
--     kivo samples/object-graph.lua [saved-file]
--
-- The saved file defaults to object-graph.saved.lua in the working folder.

local savedPath = arg[1] or "object-graph.saved.lua"

-- A deserializer carries no state of its own, so it is a neutral base for a
-- class of the sample's own: everything a Crew member knows lives in its
-- member table, which the serializer saves.
KIVODeserializer.extend("Crew", function(interface, class)
	function class.make(name, role)
		local member = class.new()
		member.name = name
		member.role = role
		member.skills = {}
		return member
	end

	function interface:describe()
		return string.format("%s (%s)", self.name, self.role)
	end
end)

local CREW_FIELDS = { "name", "role", "skills", "ship", "reportsTo" }

-- the graph: a ship table that holds itself, its crew and a shared log
local ship = { name = "Kestrel", crew = {}, log = { "undocked", 'said "all clear" \\ twice' } }
ship.self = ship

local captain = Crew.make("Ada Cole", "captain")
local pilot = Crew.make("Rui Tanaka", "pilot")
local engineer = Crew.make("Mina Osei", "engineer")
captain.ship = ship
pilot.reportsTo = captain
engineer.reportsTo = captain
pilot.skills = { "docking", "night flying", hours = 1240.5 }
engineer.skills = { reactor = true, spares = 12 }
engineer.skills.log = ship.log -- one table reached two ways
ship.crew = { captain, pilot, engineer }

-- save
local saver = KIVOSerializer.new()
saver:serialize(ship)
saver:exportToFile(savedPath)

local file = io.open(savedPath, "rb")
if not file then
	print("could not write " .. savedPath)
	os.exit(1)
end
local savedText = file:read("*a")
file:close()
local _, savedObjects = string.gsub(savedText, "registerObjectID", "")

-- read back: the file is a Lua chunk that rebuilds the graph and returns it
local copy = dofile(savedPath)

-- Compares two graphs value by value. Tables and objects of the original
-- must map one to one onto those of the copy, so shared references and
-- cycles must come back shared and cyclic, and every copy must be new.
local function compare(original, restored)
	local pairing, counts, problems = {}, { objects = 0, tables = 0, values = 0 }, {}

	local function walk(a, b, path)
		if type(a) ~= type(b) then
			problems[#problems + 1] = string.format("%s: %s became %s", path, type(a), type(b))
			return
		end
		if type(a) ~= "table" and type(a) ~= "userdata" then
			counts.values = counts.values + 1
			if a ~= b then
				problems[#problems + 1] = string.format("%s: %s became %s", path, tostring(a), tostring(b))
			end
			return
		end
		if pairing[a] ~= nil then
			if pairing[a] ~= b then problems[#problems + 1] = path .. ": a shared reference was split" end
			return
		end
		if a == b then
			problems[#problems + 1] = path .. ": not a copy but the original"
			return
		end
		pairing[a] = b
		if type(a) == "userdata" then
			counts.objects = counts.objects + 1
			if a:getClassName() ~= b:getClassName() then
				problems[#problems + 1] = string.format("%s: class %s became %s", path, a:getClassName(), b:getClassName())
			end
			for _, field in ipairs(CREW_FIELDS) do walk(a[field], b[field], path .. "." .. field) end
			return
		end
		counts.tables = counts.tables + 1
		for key, value in pairs(a) do walk(value, b[key], path .. "[" .. tostring(key) .. "]") end
		for key in pairs(b) do
			if a[key] == nil then problems[#problems + 1] = path .. "[" .. tostring(key) .. "]: appeared from nowhere" end
		end
	end

	walk(original, restored, "ship")
	return counts, problems
end

local counts, problems = compare(ship, copy)

print("Kivo sample: an object graph saved and read back")
print(string.format("  built:     ship %q with %d Crew members (a class derived in Lua), shared and cyclic tables",
	ship.name, #ship.crew))
print(string.format("  saved:     %s (%d bytes, %d objects)", savedPath, #savedText, savedObjects))
local names = {}
for i, member in ipairs(copy and copy.crew or {}) do names[i] = member:describe() end
print(string.format("  read back: ship %q, crew %s", copy and copy.name or "?", table.concat(names, ", ")))
print(string.format("  compared:  %d objects, %d tables, %d plain values", counts.objects, counts.tables, counts.values))
if #problems > 0 then
	for _, problem in ipairs(problems) do print("  mismatch:  " .. problem) end
	print("  result:    the copy differs")
	os.exit(1)
end
print("  result:    identical, with cycles and shared tables kept and every object a new Crew")
