-- Finalizers still run while the state closes at the end of a run, after the
-- engine's singletons are gone: engine functions called there do nothing and
-- give nothing, and the run ends as it would have, its output and files whole.
local T = require "KivoScriptTest"

local calls = {
	"KIVOMath.randSFMT()",
	"KIVOSerializer.serializeToString({})",
	"KIVOGfxDevice.getViewSize()",
	"KIVOGfxDevice.setClearColor(1, 0, 0, 1)",
	"KIVORenderMgr.pushRenderPass(layer)",
	"KIVODraw.drawLine(0, 0, 1, 1)",
	"KIVOShaderMgr.getShader(1)",
	"KIVOVertexFormatMgr.getFormat(1)",
	"layer:setViewport(KIVOViewport.new())",
}

local lines = {
	"local saved = io.open('saved.txt', 'w')",
	"saved:write('level=7')",
	"io.write('before\\n')",
	"layer = KIVOLayer2D.new()",
	"keep = {}",
}
for _, call in ipairs(calls) do
	lines[#lines + 1] = string.format([[
local proxy = newproxy(true)
getmetatable(proxy).__gc = function()
	print(%q, select('#', pcall(function() return %s end)))
end
keep[#keep + 1] = proxy]], call, call)
end

os.remove("saved.txt")
local code, out, err = T.run("%s", table.concat(lines, "\n"))
T.expectEqual(code, 0, "exit status")
T.expectEqual(err, "", "standard error")
T.expectMatch(out, "^before\n", "output before the finalizers")
for _, call in ipairs(calls) do
	-- pcall's true and nothing else
	T.expectMatch(out, "\n" .. call:gsub("%p", "%%%0") .. "\t1\n", call)
end
T.expectEqual(T.readFile("saved.txt"), "level=7", "an open file's bytes")
os.remove("saved.txt")
