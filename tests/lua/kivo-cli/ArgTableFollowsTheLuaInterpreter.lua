-- The global arg table: the script at 0, its arguments from 1, the runner
-- and its options below 0.
local T = require "KivoScriptTest"

-- this script's own table, as ctest runs it
T.expectMatch(arg[0], "ArgTableFollowsTheLuaInterpreter%.lua$", "arg[0]")
T.expectEqual(arg[-1], T.kivo, "arg[-1]")
T.expectEqual(#arg, 0, "#arg")

local lister = [[
local lowest = 0
while arg[lowest - 1] do lowest = lowest - 1 end
for i = lowest, #arg do io.write(i, "=", arg[i], "\n") end
]]
local code, out = T.run("-- %s first 'two words' --help", lister)
T.expectEqual(code, 0, "exit status")
local lines = {}
for line in string.gmatch(out, "[^\n]+") do lines[#lines + 1] = line end
T.expectEqual(#lines, 6, "entries")
T.expectEqual(lines[1], "-2=" .. T.kivo, "runner")
T.expectEqual(lines[2], "-1=--", "option")
T.expectMatch(lines[3], "^0=/", "script")
T.expectEqual(lines[4], "1=first", "first argument")
T.expectEqual(lines[5], "2=two words", "second argument")
-- options after the script belong to the script
T.expectEqual(lines[6], "3=--help", "third argument")
