-- A save that fails returns false and logs the file and the system's reason,
-- for every way a script saves a file; the old file stays as it was.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local here = io.popen("pwd"):read("*l")
local saves = {
	{ "KIVODataBuffer", "local b = KIVODataBuffer.new() b:setString('new') print(b:save(%q))" },
	{ "KIVOSerializer", "print(KIVOSerializer.serializeToFile(%q, { 'new' }))" },
	{ "KIVOSerializer", "local s = KIVOSerializer.new() s:serialize({ 'new' }) print(s:exportToFile(%q))" },
}
local places = {
	{ path = "a-file/inside", reason = "Not a directory" },
	{ path = "a-folder", reason = "Is a directory" },
	{ path = string.rep("n", 300) .. "/file", reason = "File name too long" },
}
for _, save in ipairs(saves) do
	for _, place in ipairs(places) do
		os.execute("rm -rf a-file a-folder && mkdir a-folder")
		T.writeFile("a-file", "old")
		local code, out, err = T.run("%s", string.format(save[2], place.path))
		local what = save[2]:match("[%w:.]+%(%%q") .. " " .. place.path:sub(1, 20)
		eq(code, 0, what .. ": exit status")
		eq(out, "false\n", what)
		-- the engine's warning, on standard error beside the host's
		eq(err, string.format("%s: could not save %s/%s: %s\n", save[1], here, place.path, place.reason), what)
		eq(T.readFile("a-file"), "old", what .. ": the file beside kept")
	end
end
