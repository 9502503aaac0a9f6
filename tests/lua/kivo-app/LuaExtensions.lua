-- Every context opens LuaSQL's SQLite driver and LuaFileSystem and
-- preloads LuaSocket's modules: a game needs no file of them on disk; the
-- host then publishes the "test" particle preset.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local game = T.makeGame(scratch .. "/extensions", { ["main.lua"] = [[
package.path = ""
package.cpath = ""
local env = luasql.sqlite3()
local db = env:connect(":memory:")
db:execute("create table scores (name text, points integer)")
db:execute("insert into scores values ('spark', 42)")
print("sqlite", db:execute("select name, points from scores"):fetch())
print("lfs", lfs.currentdir() == KIVOEnvironment.resourceDirectory, lfs.attributes("main.lua", "mode"))
local http = require "socket.http"
local url = require "socket.url"
print("socket", type(http.request), url.parse("http://example.org:8080/a?b").port, require("socket") == socket or type(require("socket")))
print("mime", (require "mime").b64("kivo"), require("ltn12") ~= nil, type(require("socket.smtp").send), type(require("socket.ftp").get))
print("loaded", package.loaded["luasql.sqlite3"] == luasql, package.loaded.lfs == lfs)
print("preset", ParticlePresets.test:getClassName(), ParticlePresets.test:getSize())
]] })
local code, out, err = T.run("--headless --frames 1 " .. game)
T.expectEqual(err, "", "standard error")
T.expectEqual(code, 0, "exit status")
T.expectEqual(out, "sqlite\tspark\t42\nlfs\ttrue\tfile\nsocket\tfunction\t8080\ttable\nmime\ta2l2bw==\ttrue\tfunction\tfunction\n"
	.. "loaded\ttrue\ttrue\npreset\tKIVOParticleCallbackPlugin\t6\n", "the extensions and the particle preset")
