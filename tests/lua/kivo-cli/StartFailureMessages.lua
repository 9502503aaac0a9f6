-- What the host says when a part of the machine it needs is missing: what
-- to install, or the option that runs without it.
local T = require "KivoScriptTest"
local eq, match = T.expectEqual, T.expectMatch

local scratch = io.popen("pwd"):read("*l")

-- Runs `env <environment> kivo <arguments>`; the exit status and standard error.
local function runWith(environment, arguments)
	local command = string.format("env %s %s %s >/dev/null 2>%s/err", environment, T.kivo, arguments, scratch)
	local status = os.execute(command)
	return math.floor(status / 256), T.readFile(scratch .. "/err")
end

local script = scratch .. "/script.lua"
T.writeFile(script, "print('ran')")

-- no EGL vendor: the packages that bring one, and --no-gl
local code, err = runWith("__EGL_VENDOR_LIBRARY_DIRS=/nonexistent __EGL_VENDOR_LIBRARY_FILENAMES=", "--frames 1 " .. script)
eq(code, 0, "no EGL: the script still runs")
match(err, "^kivo: no headless GL context: [^\n]*libegl%-mesa0 and libgl1%-mesa%-dri[^\n]*%-%-no%-gl", "no EGL: the message")

-- a cache folder that does not exist yet is made before Mesa looks for its shader cache there
local cache = scratch .. "/fresh/cache"
os.execute("rm -rf '" .. scratch .. "/fresh'")
code, err = runWith("XDG_CACHE_HOME=" .. cache, "--frames 1 " .. script)
eq(code, 0, "a new cache folder: exit status")
eq(err, "", "a new cache folder: no warning")
eq(os.execute("test -d '" .. cache .. "'"), 0, "a new cache folder: made")
