-- `cmake --install` puts the runner, its manual page (made from --help) and
-- the licence under the prefix, and the installed runner runs.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local build = T.kivo:match("^(.*)/src/kivo%-cli/kivo$")
local prefix = scratch .. "/prefix"
os.execute("rm -rf '" .. prefix .. "'")
eq(os.execute(string.format("cmake --install '%s' --prefix '%s' >/dev/null", build, prefix)), 0, "cmake --install")

local man = T.readFile(prefix .. "/share/man/man1/kivo.1") or ""
match(man, "^%.TH KIVO 1 ", "the manual page")
-- every option of --help has its paragraph
local _, help = T.run("--help")
for option in help:gmatch("\n  (%-%-[%w-]+)") do
	match(man, "\n%.TP\n" .. option:gsub("%-", "\\%%-"), "the manual page names " .. option)
end
match(T.readFile(prefix .. "/share/doc/kivo/LICENSE") or "", "^MIT License\n", "the licence")

local installed = io.popen("'" .. prefix .. "/bin/kivo' --version"):read("*a")
match(installed, "^kivo %d+%.%d+%.%d+ ", "the installed runner runs")
