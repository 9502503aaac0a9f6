-- A script has the platform services a headless game has: the application
-- service with the script's folder as its resource folder, the browser,
-- dialogs (logged and unanswered without a window), the keyboard, the movie
-- player and the web view, under their short names too.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local folder = scratch .. "/scripts"
os.execute("mkdir -p '" .. folder .. "'")
T.writeFile(folder .. "/services.lua", [[
for _, name in ipairs { "KIVOAppIOS", "KIVOApp", "KIVOBrowserIOS", "KIVOBrowser", "KIVODialogIOS", "KIVODialog",
		"KIVOKeyboardIOS", "KIVOMoviePlayerIOS", "KIVOMoviePlayer", "KIVOWebViewIOS" } do
	io.write(name, "=", type(_G[name]), " ")
end
print()
print("resources", KIVOEnvironment.resourceDirectory)
print("documents", KIVOApp.getDirectoryInDomain(KIVOApp.DOMAIN_DOCUMENTS))
print("http", KIVOHttpTask == KIVOHttpTaskCurl)
KIVODialog.showDialog("Saved", "the game is saved", "OK", nil, nil, false, function() print("answered") end)
]])

local command = string.format("cd '%s' && XDG_DATA_HOME=%s/data XDG_CACHE_HOME=%s/cache %s --frames 2 --no-gl scripts/services.lua >%s/out 2>%s/err",
	scratch, scratch, scratch, T.kivo, scratch, scratch)
eq(os.execute(command), 0, "exit status")
local out = T.readFile(scratch .. "/out")
eq(out:match("^[^\n]*"), "KIVOAppIOS=table KIVOApp=table KIVOBrowserIOS=table KIVOBrowser=table KIVODialogIOS=table "
	.. "KIVODialog=table KIVOKeyboardIOS=table KIVOMoviePlayerIOS=table KIVOMoviePlayer=table KIVOWebViewIOS=table ",
	"every service")
match(out, "\nresources\t" .. folder:gsub("%-", "%%-") .. "\n", "the script's folder is the resource folder")
match(out, "\ndocuments\t" .. (scratch .. "/data/kivo/scripts"):gsub("%-", "%%-") .. "%-%x+/Documents\n",
	"documents in a folder of the script folder's own")
match(out, "\nhttp\ttrue\n", "the curl back end stays the HTTP task without --platform-url")
match(out, "no display to show the dialog \"Saved\" on; it stays unanswered\n", "a dialog is logged, unanswered")
eq(out:find("\nanswered\n", 1, true), nil, "no answer comes")
eq(T.readFile(scratch .. "/err"), "", "standard error")
