-- `cmake --install` puts the runner, its manual page (made from --help),
-- the licence, the guide and the samples under the prefix, and the installed
-- runner runs.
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
-- an option's tag holds the option and its value, never the start of its text
for tag in man:gmatch("\n%.TP\n([^\n]*)") do
	if tag:find(" %l") then error("the manual page runs a description into the option line: " .. tag) end
end
local doc = prefix .. "/share/doc/kivo"
match(T.readFile(doc .. "/LICENSE") or "", "^MIT License\n", "the licence")
-- what the installed README points to, beside it
local root = arg[0]:match("^(.*)/tests/lua/[^/]*/[^/]*$")
for _, file in ipairs({ "docs/first-game.md", "docs/reference.md", "samples/first-game/main.lua",
	"samples/first-game/coin.png", "samples/object-graph.lua" }) do
	eq(T.readFile(doc .. "/" .. file), T.readFile(root .. "/" .. file), "installed: " .. file)
end

local installed = io.popen("'" .. prefix .. "/bin/kivo' --version"):read("*a")
match(installed, "^kivo %d+%.%d+%.%d+ ", "the installed runner runs")

-- Configured with a library folder of its own, an absolute one too, the runner looks
-- for its modules where they are installed.
local configured = scratch .. "/configured"
local folderCases = {
	{ name = "relative libdir", options = "-DCMAKE_INSTALL_LIBDIR=lib64", modules = prefix .. "/lib64/kivo" },
	{ name = "absolute libdir", options = "-DCMAKE_INSTALL_LIBDIR=" .. scratch .. "/libs", modules = scratch .. "/libs/kivo" },
}
for _, case in ipairs(folderCases) do
	os.execute("rm -rf '" .. configured .. "'")
	eq(os.execute(string.format("cmake -S '%s' -B '%s' -G Ninja -DKIVO_TESTS=OFF -DCMAKE_INSTALL_PREFIX='%s' %s >/dev/null",
		root, configured, prefix, case.options)), 0, case.name .. ": cmake")
	local build = T.readFile(configured .. "/build.ninja") or ""
	local fromBinary = build:match('KIVO_MODULE_DIR_FROM_BINARY=\\"([^\\]*)\\"')
	local folder = io.popen(string.format("realpath -m '%s/%s'", prefix .. "/bin", fromBinary or "?")):read("*l")
	eq(folder, case.modules, case.name .. ": the module folder the runner looks in")
end
os.execute("rm -rf '" .. configured .. "'")
