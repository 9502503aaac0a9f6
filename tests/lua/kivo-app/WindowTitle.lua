-- A game's window is titled with its display name, else its folder's name.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local here = arg[0]:match("^(.*)/[^/]*$")
local runtime = scratch .. "/runtime"
os.execute("mkdir -p '" .. runtime .. "' && chmod 700 '" .. runtime .. "'")

-- the game lists the display's windows before it ends
local main = [[function onFinish() os.execute("xwininfo -root -tree >" .. arg[1]) end]]
local cases = {
	{ folder = "named", info = [[{"CFBundleDisplayName": "Spark Hunt"}]], title = "Spark Hunt" },
	{ folder = "unnamed", title = "unnamed" },
}
for _, case in ipairs(cases) do
	local game = T.makeGame(scratch .. "/" .. case.folder, { ["main.lua"] = main, ["info.json"] = case.info })
	local windows = scratch .. "/" .. case.folder .. ".windows"
	local command = string.format("xvfb-run -a -s '-screen 0 1280x800x24' env SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=%s "
		.. "LSAN_OPTIONS=suppressions=%s/window-leaks.supp:print_suppressions=0 %s --size 64x48 --frames 1 %s %s "
		.. ">/dev/null 2>%s/title.err", runtime, here, T.kivo, game, windows, scratch)
	T.expectEqual(os.execute(command), 0, case.folder .. ": exit status")
	T.expectMatch(T.readFile(windows) or "", '"' .. case.title .. '": %(', case.folder .. ": the window's title")
end
