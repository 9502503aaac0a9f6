-- The executable maps only the modules it was built with, as the build made
-- them, stripped or not: one damaged inside what it maps would crash the game
-- on first use of its service, and what is no regular file in a module's place (a FIFO would block
-- the game for ever) is refused unopened. Each run is a child process with a
-- time limit; the service fails with its reason, and nothing else.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")
local built = T.kivo:match("^(.*)/[^/]*$")
local bare = scratch .. "/bare"
os.execute(string.format("rm -rf '%s' && mkdir -p '%s' && cp '%s' '%s/kivo'", bare, bare, T.kivo, bare))
local module = bare .. "/kivo-movie.so"
local original = T.readFile(built .. "/kivo-movie.so")

local game = T.makeGame(scratch .. "/game", { ["main.lua"] = [[
KIVOMoviePlayerIOS.init("none.ogv")
]] })
local function run(runner)
	local status = os.execute(string.format("timeout -s KILL 60 '%s' --headless --frames 2 %s >%s/out.txt 2>%s/err.txt",
		runner or bare .. "/kivo", game, scratch, scratch))
	return status, T.readFile(scratch .. "/out.txt"), T.readFile(scratch .. "/err.txt")
end
local function quoted(text) return (text:gsub("%p", "%%%0")) end

-- bytes of the ELF object `bytes`, little-endian numbers
local function number(bytes, at, count)
	local value = 0
	for index = count, 1, -1 do value = value * 256 + bytes:byte(at + index) end
	return value
end
local function changed(bytes, at, byte)
	return bytes:sub(1, at) .. string.char(byte) .. bytes:sub(at + 2)
end
-- where the first loadable segment's header is
local function firstLoadable(bytes)
	local headers, count = number(bytes, 32, 8), number(bytes, 56, 2)
	for index = 0, count - 1 do
		local at = headers + index * 56
		if number(bytes, at, 4) == 1 then return at end
	end
	error("no loadable segment")
end
-- the first loadable segment's header, made writable
local function writable(bytes)
	local at = firstLoadable(bytes)
	local flags = bytes:byte(at + 5)
	return changed(bytes, at + 4, flags % 4 >= 2 and flags or flags + 2)
end
-- a byte near the first loadable segment's end
local lastLoaded = number(original, firstLoadable(original) + 8, 8) + number(original, firstLoadable(original) + 32, 8) - 100

local wrongBuild = quoted(module) .. " is not the module this program was built with: what it maps "
local otherDigest = wrongBuild .. "has SHA%-256 %x+, where the build's has %x+\n"
local otherLength = wrongBuild .. "holds %d+ bytes, where the build's holds %d+\n"
local notRegular = quoted(module) .. " is not a regular file\n"
for _, case in ipairs {
	{ name = "program header permissions", bytes = writable(original), reason = otherDigest },
	{ name = "a byte flipped in a loadable segment", bytes = changed(original, lastLoaded,
		(original:byte(lastLoaded + 1) + 16) % 256), reason = otherDigest },
	{ name = "a symbolic link to a foreign library", make = "ln -s /lib/x86_64-linux-gnu/libz.so.1 '%s'", reason = otherLength },
	{ name = "a FIFO", make = "mkfifo '%s'", reason = notRegular },
	{ name = "a folder", make = "mkdir '%s'", reason = notRegular },
} do
	os.execute(string.format("rm -rf '%s'", module))
	if case.bytes then T.writeFile(module, case.bytes) else os.execute(string.format(case.make, module)) end
	local status, out, err = run()
	eq(status, 0, case.name .. ": exit status; standard error:\n" .. err)
	match(err, "kivo: the movie layer is not available: " .. case.reason, case.name .. ": the reason")
	match(out, "KIVOMoviePlayerIOS: none%.ogv is not played: there is no movie player\n", case.name .. ": the log")
end

-- the build's own module is mapped, beside the executable and once installed
local prefix = scratch .. "/prefix"
os.execute(string.format("rm -rf '%s' '%s' && cp '%s/kivo-movie.so' '%s'", prefix, module, built, module))
-- the module by its own install rule, stripped as `cmake --install --strip`
-- strips it, the runner beside it in bin
eq(os.execute(string.format("cmake -DCMAKE_INSTALL_PREFIX='%s' -DCMAKE_INSTALL_DO_STRIP=1 "
	.. "-P '%s/../platform/movie/cmake_install.cmake' >/dev/null", prefix, built)), 0, "the movie module's install")
local installed = io.popen(string.format("find '%s' -name kivo-movie.so", prefix)):read("*l")
eq(#T.readFile(installed) < #original, true, "the installed movie module is stripped")
os.execute(string.format("mkdir -p '%s/bin' && cp '%s' '%s/bin/kivo'", prefix, T.kivo, prefix))
for _, runner in ipairs { bare .. "/kivo", prefix .. "/bin/kivo", "its build id removed" } do
	if runner == "its build id removed" then
		-- which also drops the read-only range's program header
		eq(os.execute(string.format("objcopy --remove-section=.note.gnu.build-id '%s/kivo-movie.so' '%s'", built, module)), 0, runner)
	end
	local status, out, err = run(runner:find("^/") and runner)
	eq(status, 0, runner .. ": exit status; standard error:\n" .. err)
	eq(err:find("movie layer is not available"), nil, runner .. ": the movie layer is mapped:\n" .. err)
	match(out, "KIVOMoviePlayerIOS: none%.ogv is not played: ", runner .. ": the movie player's log")
	eq(out:find("there is no movie player"), nil, runner .. ": a movie player is made")
end
