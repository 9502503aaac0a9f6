-- scripts/install-deps.sh installs what the build and the sample need; the
-- test and benchmark packages only when asked for. It runs here against a
-- dpkg that has nothing installed and an apt-get that only writes down
-- what it is asked.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local script = arg[0]:match("^(.*)/tests/lua/[^/]*/[^/]*$") .. "/scripts/install-deps.sh"
local bin = scratch .. "/bin"
os.execute("mkdir -p '" .. bin .. "'")
T.writeFile(bin .. "/dpkg-query", "#!/bin/sh\nexit 1\n")
T.writeFile(bin .. "/apt-get", '#!/bin/sh\n[ "$1" = install ] && echo "$@" >>"$APT_LOG"\nexit 0\n')
os.execute("chmod +x '" .. bin .. "/dpkg-query' '" .. bin .. "/apt-get'")

local function installed(options)
	local log = scratch .. "/apt.log"
	os.remove(log)
	local command = string.format("APT_LOG=%s PATH=%s:$PATH bash %s %s >/dev/null", log, bin, script, options)
	T.expectEqual(os.execute(command), 0, "install-deps.sh " .. options .. ": exit status")
	local set = {}
	for name in (T.readFile(log) or ""):gmatch("%S+") do set[name] = true end
	return set
end

local cases = {
	{ options = "", has = { "libsdl2-dev", "liblua5.1-0-dev", "libegl-mesa0", "libgl1-mesa-dri", "cmake" },
		lacks = { "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "xvfb", "fonts-dejavu-core", "love" } },
	{ options = "--test", has = { "libsdl2-dev", "libgtest-dev", "libgmock-dev", "xvfb", "x11-utils", "xdotool", "fonts-dejavu-core", "gettext", "lua5.1" },
		lacks = { "libbenchmark-dev", "love" } },
	{ options = "--bench", has = { "libsdl2-dev", "libbenchmark-dev", "libgtest-dev", "love", "lua5.1" }, lacks = {} },
}
for _, case in ipairs(cases) do
	local set = installed(case.options)
	for _, name in ipairs(case.has) do T.expectEqual(set[name], true, "'" .. case.options .. "' installs " .. name) end
	for _, name in ipairs(case.lacks) do T.expectEqual(set[name], nil, "'" .. case.options .. "' leaves out " .. name) end
end
T.expectEqual(os.execute("bash " .. script .. " --bogus 2>/dev/null"), 2 * 256, "an unknown option: exit status 2")
