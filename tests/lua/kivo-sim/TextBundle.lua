-- Text bundles as scripts use them: gettext catalogues made by msgfmt,
-- loaded from paths, data buffers and a mounted zip, in both byte orders;
-- failed loads, replaced catalogues and misused methods.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function count(...) return select("#", ...) end

local function run(command)
	assert(os.execute(command) == 0, command)
end

-- A catalogue made by msgfmt from .po text; its path.
local function msgfmt(name, po, options)
	T.writeFile(name .. ".po", po)
	run("msgfmt " .. (options or "") .. " -o " .. name .. ".mo " .. name .. ".po")
	return name .. ".mo"
end

local HEADER = "Content-Type: text/plain; charset=UTF-8\n"
local entries = [[
msgid "Hello"
msgstr "Hallo"

msgid "file"
msgid_plural "files"
msgstr[0] "Datei"
msgstr[1] "Dateien"

msgid "Open"
msgstr "Öffnen"

msgctxt "menu"
msgid "Open"
msgstr "Ö&ffnen…"

msgid "café"
msgstr "Kaffeehaus"

msgid "two\nlines"
msgstr "zwei\nZeilen"
]]
local po = 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n' .. entries

local little = msgfmt("little", po, "--endianness=little")
local big = msgfmt("big", po, "--endianness=big")
eq(T.readFile(little) ~= T.readFile(big), true, "the byte orders differ")

local function fromPath(path)
	local bundle = KIVOTextBundle.new()
	eq(bundle:load(path), true, "load " .. path)
	return bundle
end

local function fromBuffer(path)
	local buffer = KIVODataBuffer.new()
	buffer:setString(T.readFile(path))
	local bundle = KIVOTextBundle.new()
	eq(bundle:load(buffer), true, "load a buffer of " .. path)
	-- the bundle keeps its own copy
	buffer:setString(string.rep("\0", 64))
	return bundle
end

local sources = {
	["little-endian path"] = fromPath(little),
	["big-endian path"] = fromPath(big),
	["little-endian buffer"] = fromBuffer(little),
	["big-endian buffer"] = fromBuffer(big),
}

-- key, translation or nil when the key itself comes back with false
local lookups = {
	{ "Hello", "Hallo" },
	{ "file", "Datei" },               -- a plural pair, found by its singular
	{ "files" },                       -- its plural alone is no key
	{ "Open", "Öffnen" },
	{ "menu\4Open", "Ö&ffnen…" },      -- a context key
	{ "café", "Kaffeehaus" },
	{ "two\nlines", "zwei\nZeilen" },
	{ "hello" }, { "HELLO" }, { "Hell" }, { "Hello!" }, { "Open\4menu" }, { "cafe" },
	{ "", HEADER },
}
for name, bundle in pairs(sources) do
	for _, case in ipairs(lookups) do
		local text, found = bundle:lookup(case[1])
		eq(text, case[2] or case[1], name .. ": " .. string.format("%q", case[1]))
		eq(found, case[2] ~= nil, name .. ": found " .. string.format("%q", case[1]))
	end
	-- a key is read up to a zero byte in it
	eq(T.show({ bundle:lookup("Hello\0and more") }), T.show({ "Hallo", true }), name .. ": key with a zero byte")
	eq(T.show({ bundle:lookup("Bye\0Hello") }), T.show({ "Bye", false }), name .. ": missing key with a zero byte")
end

-- without a header entry the empty key is not found
local bare = fromPath(msgfmt("bare", entries))
eq(T.show({ bare:lookup("") }), T.show({ "", false }), "empty key without a header")
eq(T.show({ bare:lookup("Hello") }), T.show({ "Hallo", true }), "a catalogue without header")

-- a catalogue inside a zip archive mounted as a folder
run("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED); "
	.. "z.write(sys.argv[2], 'lang/de.mo'); z.close()\" pack.zip " .. little)
eq(KIVOFileSystem.mountVirtualDirectory("mnt", "pack.zip"), true, "mount")
local zipped = fromPath("mnt/lang/de.mo")
eq(T.show({ zipped:lookup("file") }), T.show({ "Datei", true }), "from the zip")

-- what is no catalogue loads false and leaves the bundle empty
run("mkdir -p folder.mo")
local noHash = msgfmt("nohash", po, "--no-hash")
local function emptyBuffer() return KIVODataBuffer.new() end
local function foreignBuffer()
	local buffer = KIVODataBuffer.new()
	buffer:setString(string.rep("\222\018\004\150", 2) .. string.rep("\0", 40))
	return buffer
end
local function noCatalogue(source)
	local bundle = fromPath(little)
	eq(bundle:load(source), false, "load of " .. tostring(source))
	eq(T.show({ bundle:lookup("Hello") }), T.show({ "Hello", false }), "emptied by " .. tostring(source))
end
for _, source in ipairs({ emptyBuffer(), foreignBuffer(), "missing.mo", "folder.mo", noHash, "", "mnt/lang" }) do
	noCatalogue(source)
end

-- a second load replaces the whole catalogue
local other = msgfmt("other", 'msgid "Bye"\nmsgstr "Tschüss"\n')
local bundle = fromPath(little)
eq(bundle:load(other), true, "second load")
eq(T.show({ bundle:lookup("Hello") }), T.show({ "Hello", false }), "the first catalogue is gone")
eq(T.show({ bundle:lookup("Bye") }), T.show({ "Tschüss", true }), "the second answers")

-- values that are neither a buffer nor a string load nothing, keep the
-- catalogue and return nothing; a number is no path
run("cp " .. little .. " 123")
for _, value in ipairs({ 123, {}, true, KIVOTextBundle.new() }) do
	eq(count(bundle:load(value)), 0, "load of a " .. type(value))
	eq(bundle:lookup("Bye"), "Tschüss", "kept after load of a " .. type(value))
end
eq(count(bundle:load()), 0, "load of nothing")
eq(count(bundle:load(nil)), 0, "load of nil")

-- a buffer a stream has open lends its bytes all the same (the stream holds
-- the buffer's lock only within each of its own reads and writes)
local held = KIVODataBuffer.new()
held:setString(T.readFile(little))
local stream = KIVODataBufferStream.new()
eq(stream:open(held), true, "open a stream on the buffer")
eq(bundle:load(held), true, "load of a buffer a stream has open")
eq(bundle:lookup("Hello"), "Hallo", "its catalogue answers")
stream:close()

-- lookups without a string key answer nothing
for _, call in ipairs({
	function() return bundle:lookup() end,
	function() return bundle:lookup(nil) end,
	function() return bundle:lookup(42) end,
	function() return bundle.lookup(nil, "Hello") end,
	function() return bundle.lookup(held, "Hello") end,
	function() return bundle.load(held, little) end,
}) do
	eq(count(call()), 0, "misused call")
end
-- an empty bundle answers with the key
eq(T.show({ KIVOTextBundle.new():lookup("Hello") }), T.show({ "Hello", false }), "a new bundle")
eq(KIVOTextBundle.new():getClassName(), "KIVOTextBundle", "class name")
