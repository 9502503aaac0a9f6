-- docs/reference.md is what tools/reference.lua writes from the runner's
-- context: a class or method added without regenerating it fails here.
local T = require "KivoScriptTest"

local root = arg[0]:match("^(.*)/tests/lua/kivo%-cli/[^/]*$")
local tool = root .. "/tools/reference.lua"
local reference = root .. "/docs/reference.md"

local code, _, err = T.run(tool .. " --check " .. reference)
T.expectEqual(code, 0, "the committed reference is current (" .. err .. ")")

-- a reference that lacks a line is reported stale, and writing it anew mends it
local stale = os.tmpname()
T.writeFile(stale, T.readFile(reference):gsub("\n%- `setDeck`[^\n]*", "", 1))
code, _, err = T.run(tool .. " --check " .. stale)
T.expectEqual(code, 1, "a stale reference: exit status")
T.expectMatch(err, "is stale", "a stale reference: the message")
code = T.run(tool .. " " .. stale)
T.expectEqual(code, 0, "writing the reference")
T.expectEqual(T.readFile(stale), T.readFile(reference), "the written reference")
os.remove(stale)
