-- With argument type checks off, a string argument of another type reads as
-- an empty string, as openURL reads its own: no crash, no null passed on.
local T = require "KivoScriptTest"
local eq = T.expectEqual

local function hmacOfTheFox(key)
	local h = KIVOHashWriter.new()
	h:openWhirlpool()
	h:setHMACKey(key)
	h:write("The quick brown fox")
	h:close()
	return h:getHashHex()
end
local withEmptyKey = hmacOfTheFox("")

KIVOLogMgr.setTypeCheckLuaParams(false)
local cases = {
	{ "openUrlInSafari of a table", function() return select("#", KIVOWebViewIOS.openUrlInSafari({})) end, 0 },
	{ "openUrlInSafari of nothing", function() return select("#", KIVOWebViewIOS.openUrlInSafari()) end, 0 },
	{ "setHMACKey of a table", function() return hmacOfTheFox({}) end, withEmptyKey },
	{ "setHMACKey of nothing", function() return hmacOfTheFox() end, withEmptyKey },
}
for _, case in ipairs(cases) do
	eq(case[2](), case[3], case[1])
end
KIVOLogMgr.setTypeCheckLuaParams(true)
