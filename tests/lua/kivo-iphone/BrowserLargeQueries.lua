-- A query made from a large table: built in one walk of the table, and
-- quoted by its start in the log line. Run alone in a runner held to a
-- minute, which a walk per entry took many times over for this table.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local status, out, err = T.runWithin(60, 1024, "%s", [[
	local parameters = {}
	for i = 1, 200000 do parameters["k" .. i] = i end
	KIVOBrowserIOS.openURLWithParams("https://example.org/p", parameters)
	print("opened")
]])
eq(status, 0, "the runner's exit status")
T.expectMatch(out, "opened\n", "the script went on")
-- no desktop here: the line that says so
local line = (out .. err):match("[^\n]*no desktop to open[^\n]*")
T.expectMatch(line or "", "'https://example%.org/p%?k%d+=%d+&", "the line quotes the URL's start")
T.expectMatch(line or "", "%.%.%. %(%d%d%d%d%d%d%d+ bytes%)' on$", "and says how long it is")
eq(#line < 300, true, "a short line: " .. #line .. " bytes")
