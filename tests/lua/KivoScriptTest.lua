-- Helpers for script-level checks: running the kivo runner on a small
-- script of its own, and failing with a clear message.

local KivoScriptTest = {}

-- the runner that runs this test: the lowest index of arg
local lowest = 0
while arg[lowest - 1] do lowest = lowest - 1 end
KivoScriptTest.kivo = arg[lowest]

-- A host file's bytes, or nil when it does not open.
function KivoScriptTest.readFile(path)
	local file = io.open(path, "rb")
	if not file then return nil end
	local text = file:read("*a")
	file:close()
	return text
end

function KivoScriptTest.writeFile(path, text)
	local file = assert(io.open(path, "wb"))
	file:write(text)
	file:close()
end

local readAll, writeAll = KivoScriptTest.readFile, KivoScriptTest.writeFile

-- A zip archive made by python's zipfile from a Python literal of (name, bytes) pairs.
function KivoScriptTest.makeZip(path, entries)
	local command = "python3 -c \"import zipfile, sys; z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED); "
		.. "[z.writestr(n, d) for n, d in " .. entries .. "]; z.close()\" " .. path
	assert(os.execute(command) == 0, command)
end

-- Runs `kivo <commandLine>`; "%s" in the command line stands for a script
-- file holding scriptText. Returns the exit status, standard output and
-- standard error.
function KivoScriptTest.run(commandLine, scriptText)
	return KivoScriptTest.runIn(nil, commandLine, scriptText)
end

-- KivoScriptTest.run, from the folder `from` (nil: this one), under the
-- wrapper command `prefix` (nil: none).
function KivoScriptTest.runIn(from, commandLine, scriptText, prefix)
	local scriptPath = os.tmpname()
	local outPath = os.tmpname()
	local errPath = os.tmpname()
	writeAll(scriptPath, scriptText or "")
	local command = string.format("%s %s %s >%s 2>%s", prefix or "", KivoScriptTest.kivo,
		string.format(commandLine, scriptPath), outPath, errPath)
	if from then command = "cd '" .. from .. "' && " .. command end
	local status = os.execute(command)
	local out, err = readAll(outPath), readAll(errPath)
	os.remove(scriptPath)
	os.remove(outPath)
	os.remove(errPath)
	-- os.execute gives the wait status: the exit code sits above the low byte
	return math.floor(status / 256), out, err, scriptPath
end

-- KivoScriptTest.run, killed after a number of seconds (status 137) and, in
-- the sanitizer build, ended once it holds more than a number of megabytes:
-- for calls that must stay small and quick, which would otherwise hold up
-- the machine.
function KivoScriptTest.runWithin(seconds, megabytes, commandLine, scriptText)
	return KivoScriptTest.runIn(nil, commandLine, scriptText, string.format(
		"ASAN_OPTIONS=\"$ASAN_OPTIONS:hard_rss_limit_mb=%d\" timeout -s KILL %d", megabytes, seconds))
end

-- Shell that starts `kivo <arguments>` in the background ($pid), under
-- `options.prefix` (a command such as setsid, or nil), writing standard
-- error to `folder`/err and standard output to `folder`/out, or to
-- `options.out` (a pipe the caller made). It first removes `folder`/status
-- and the files it writes to: the background job empties them only once
-- the shell has gone on, and what waits on them must never read the run
-- before's.
function KivoScriptTest.startShell(arguments, folder, options)
	options = options or {}
	local out = options.out or folder .. "/out"
	return string.format("rm -f %s/err %s/status%s; %s %s %s >%s 2>%s/err & pid=$!; ", folder, folder,
		options.out and "" or " " .. out, options.prefix or "", KivoScriptTest.kivo, arguments, out, folder)
end

-- Shell that waits for the run started by startShell to end, ends it after
-- a minute (status 137), and writes its exit status to `folder`/status.
function KivoScriptTest.endShell(folder)
	return "n=0; while kill -0 $pid 2>/dev/null && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; "
		.. string.format("kill -KILL $pid 2>/dev/null; wait $pid; echo $? >%s/status; ", folder)
end

-- Under `options.prefix` (a wrapper command, or nil), starts `kivo
-- <arguments>` in the background, then takes the steps in turn: each waits
-- until the file `file` exists, standard output holds the line `line` or
-- the shell condition `when` holds ($pid is the run's), sends the signals
-- `signals` (names such as "INT TERM", each once the one before was taken),
-- then makes the file `touch` when given. With `options.piped`, standard
-- output goes through a pipe to a reader that the first signal sent ends
-- first, as Ctrl+C at a terminal ends a whole pipeline, or that a step
-- with `endsReader` ends alone. The files go in `folder`; each step's
-- files are removed before the run starts; a run the steps do not end is
-- killed after a minute in all (status 137). The exit status and both
-- outputs.
function KivoScriptTest.signalSteps(steps, arguments, folder, options)
	options = options or {}
	local out = folder .. "/out"
	local shell = {}
	local function add(...) shell[#shell + 1] = string.format(...) end
	for _, step in ipairs(steps) do
		if step.file then os.remove(step.file) end
		if step.touch then os.remove(step.touch) end
	end
	if options.piped then
		add("rm -f %s/pipe %s; mkfifo %s/pipe; cat %s/pipe >%s & reader=$!; ", folder, out, folder, folder, out)
		add(KivoScriptTest.startShell(arguments, folder, { out = folder .. "/pipe" }))
	else
		add(KivoScriptTest.startShell(arguments, folder))
	end
	add("n=0; ")
	for _, step in ipairs(steps) do
		local condition = step.when or (step.file and "[ -e " .. step.file .. " ]")
			or string.format("grep -qsx \"%s\" %s", step.line, out)
		add("until %s || ! kill -0 $pid 2>/dev/null || [ $n -ge 1200 ]; do sleep 0.05; n=$((n+1)); done; ", condition)
		if step.endsReader then add("kill $reader; wait $reader; reader=; ") end
		add("for s in %s; do ", step.signals or "")
		-- (a background job ignores SIGINT: the reader is ended as the signal would end it)
		if options.piped then add("if [ -n \"$reader\" ]; then kill $reader; wait $reader; reader=; fi; ") end
		-- each signal taken before the next is sent: two pending ones would be one
		add("kill -$s $pid; while grep -qs \"^ShdPnd:.*[1-9a-f]\" /proc/$pid/status; do sleep 0.01; done; done; ")
		if step.touch then add("touch %s; ", step.touch) end
	end
	add(KivoScriptTest.endShell(folder))
	os.execute(string.format("%s sh -c '%s'", options.prefix or "", table.concat(shell)))
	return tonumber(readAll(folder .. "/status")), readAll(out), readAll(folder .. "/err")
end

-- Under `prefix` (a wrapper command, or nil), starts `kivo <arguments>` in
-- the background, sends it the signals once the file `marker` exists, and
-- gives its exit status and both outputs (see signalSteps).
function KivoScriptTest.signalWhen(marker, signals, arguments, folder, prefix)
	return KivoScriptTest.signalSteps({ { file = marker, signals = signals } }, arguments, folder, { prefix = prefix })
end

-- A game folder made afresh, holding the files of a table of name = text.
-- Files under a folder by paths relative to it, their folders made: the
-- made-up trees the repository's own checks are run on.
function KivoScriptTest.writeTree(root, files)
	for path, text in pairs(files) do
		assert(os.execute("mkdir -p '" .. root .. "/" .. path:match("^(.*)/[^/]*$") .. "'") == 0)
		writeAll(root .. "/" .. path, text)
	end
end

-- the repository this test runs from
KivoScriptTest.repo = (arg[0] or ""):match("^(.*)/tests/lua/[^/]*/[^/]*$")

-- Runs a check of scripts/ on a tree, with a further argument if given: its
-- output (both streams) and exit status.
function KivoScriptTest.runRepoCheck(script, root, further)
	local command = "python3 " .. KivoScriptTest.repo .. "/scripts/" .. script .. " '" .. root .. "'" ..
		(further and " '" .. further .. "'" or "") .. " 2>&1"
	local output = io.popen(command .. "; echo \"status $?\""):read("*a")
	return output, tonumber(output:match("status (%d+)"))
end

function KivoScriptTest.makeGame(folder, files)
	assert(os.execute("rm -rf '" .. folder .. "' && mkdir -p '" .. folder .. "'") == 0)
	for name, text in pairs(files) do writeAll(folder .. "/" .. name, text) end
	return folder
end

-- Runs samples/<name> headless for a number of frames of a sixtieth of a
-- second each, with further options, writing the last frame to <name>.png
-- in the working folder. Returns the exit status, the lines the game printed
-- (without the engine's texture log), standard error and the picture.
function KivoScriptTest.runSample(name, frames, options)
	local root = arg[0]:match("^(.*)/tests/lua/[^/]*/[^/]*$")
	local shot = io.popen("pwd"):read("*l") .. "/" .. name .. ".png"
	os.remove(shot)
	local code, out, err = KivoScriptTest.run(string.format("--headless --frames %d --step 0.0166667 %s --screenshot %s %s/samples/%s",
		frames, options or "", shot, root, name))
	local picture = KIVOImage.new()
	picture:load(shot)
	return code, out:gsub("TEXTURE: [^\n]*\n", ""), err, picture
end

-- How many pixels of a picture's box (columns x0 to x1, rows y0 to y1 from
-- the top, ends included) the test passes, given red, green and blue (0-255).
function KivoScriptTest.countWhere(picture, x0, y0, x1, y1, test)
	local n = 0
	for y = y0, y1 do
		for x = x0, x1 do
			local c = picture:getColor32(x, y)
			if test(c % 256, math.floor(c / 256) % 256, math.floor(c / 65536) % 256) then n = n + 1 end
		end
	end
	return n
end

-- How many pixels of the box lie within a tolerance of a colour.
function KivoScriptTest.countNear(picture, x0, y0, x1, y1, r, g, b, tolerance)
	return KivoScriptTest.countWhere(picture, x0, y0, x1, y1, function(pr, pg, pb)
		return math.abs(pr - r) <= tolerance and math.abs(pg - g) <= tolerance and math.abs(pb - b) <= tolerance
	end)
end

-- A value in one line, table keys sorted, so nested tables compare as text.
function KivoScriptTest.show(value)
	if type(value) ~= "table" then
		return type(value) == "string" and string.format("%q", value) or tostring(value)
	end
	local keys = {}
	for key in pairs(value) do keys[#keys + 1] = key end
	table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
	local parts = {}
	for _, key in ipairs(keys) do parts[#parts + 1] = tostring(key) .. "=" .. KivoScriptTest.show(value[key]) end
	return "{" .. table.concat(parts, ",") .. "}"
end

function KivoScriptTest.expectEqual(actual, expected, what)
	if actual ~= expected then
		error(string.format("%s: expected %q, got %q", what, tostring(expected), tostring(actual)), 2)
	end
end

function KivoScriptTest.expectMatch(text, pattern, what)
	if not string.find(text, pattern) then
		error(string.format("%s: %q does not match %q", what, text, pattern), 2)
	end
end

return KivoScriptTest
