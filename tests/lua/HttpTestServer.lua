-- The HTTP tests' server for scripts: tests/kivo-http-client/HttpTestServer.py
-- on 127.0.0.1 with a port the system picked. It ends by itself once its
-- output pipe is closed (at the latest when the runner exits).
local HttpTestServer = {}

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") or "."
local script = here .. "/../kivo-http-client/HttpTestServer.py"

-- The server's base URL ("http://127.0.0.1:<port>") and its pipe.
function HttpTestServer.start()
	-- the system's own interpreter starts fast and needs nothing installed
	local system = io.open("/usr/bin/python3", "rb")
	local python = system and "/usr/bin/python3" or "python3"
	if system then system:close() end
	local pipe = assert(io.popen("exec " .. python .. " '" .. script .. "'", "r"))
	local port = (pipe:read("*l") or ""):match("^PORT (%d+)")
	assert(port, "the test server did not start")
	return "http://127.0.0.1:" .. port, pipe
end

return HttpTestServer
