-- scripts/check-includes.py fails on an include that points up, between the
-- libraries or between kivo-sim's folders, and names it; the tree as it
-- stands passes.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local tree = T.writeTree
local function checked(root) return T.runRepoCheck("check-includes.py", root) end

local downward = {
	["src/kivo-sim/scene/Draw.cpp"] = '#include "kivo-sim/gfx/Device.h"\n#include "qx-util/Vec.h"\n#include <vector>\n',
	["src/kivo-sim/sim/Setup.cpp"] = '#include "kivo-sim/particles/System.h"\n#include "kivo-sim/scene/Prop.h"\n',
	["src/kivo-util/Task.cpp"] = '#include "kivo-sim/sim/Sim.h"\n#include "kivo-core/Lua.h"\n',
	["src/kivo-cli/main.cpp"] = '#include "kivo-app/App.h"\n#include "platform/egl/Egl.h"\n',
	["src/kivo-sim/scene/Near.cpp"] = '#include "../gfx/Device.h"\n#include "./Prop.h"\n#include "Prop.h"\n',
	["src/kivo-sim/scene/Prop.h"] = '#include "../../qx-util/Vec.h"\n',
}
tree(scratch .. "/down", downward)
local output, status = checked(scratch .. "/down")
T.expectEqual(status, 0, "includes that point down pass: " .. output)

local upward = {
	["src/kivo-sim/gfx/Shader.cpp"] = '#include "kivo-sim/scene/Transform.h"\n',
	["src/kivo-sim/nodes/Node.cpp"] = '  #  include "kivo-sim/anim/Ease.h"\n',
	["src/qx-util/Stream.h"] = '#include <kivo-core/Lua.h>\n',
	["src/kivo-sim/scene/Fine.cpp"] = '#include "kivo-sim/decks/Grid.h"\n',
	-- relative paths and inline parts are judged by the file they name
	["src/kivo-sim/gfx/Relative.cpp"] = '#include "../scene/Transform.h"\n',
	["src/kivo-sim/gfx/Dotted.cpp"] = '#include "./../anim/Ease.h"\n',
	["src/kivo-sim/gfx/Through.cpp"] = '#include "kivo-sim/gfx/../text/Font.h"\n',
	["src/qx-util/Stream.inl"] = '#include "../kivo-core/Lua.h"\n',
	["src/kivo-sim/nodes/Node.ipp"] = '#include "../sim/Sim.h"\n',
}
tree(scratch .. "/up", upward)
output, status = checked(scratch .. "/up")
T.expectEqual(status, 1, "includes that point up fail")
T.expectMatch(output, "gfx/Shader%.cpp:1: kivo%-sim/scene/Transform%.h", "a graphics file including the scene")
T.expectMatch(output, "nodes/Node%.cpp:1: kivo%-sim/anim/Ease%.h", "a node including animation, spaced")
T.expectMatch(output, "qx%-util/Stream%.h:1: kivo%-core/Lua%.h", "a library including one above it")
T.expectEqual(output:find("Fine.cpp", 1, true), nil, "the scene including decks is no fault")
T.expectMatch(output, "gfx/Relative%.cpp:1: %.%./scene/Transform%.h: kivo%-sim/gfx includes kivo%-sim/scene",
	"a relative path up to the scene")
T.expectMatch(output, "gfx/Dotted%.cpp:1: %./%.%./anim/Ease%.h: kivo%-sim/gfx includes kivo%-sim/anim",
	"a dotted relative path")
T.expectMatch(output, "gfx/Through%.cpp:1: .*: kivo%-sim/gfx includes kivo%-sim/text", "a path that climbs inside the name")
T.expectMatch(output, "qx%-util/Stream%.inl:1: %.%./kivo%-core/Lua%.h: qx%-util includes kivo%-core", "an inline part")
T.expectMatch(output, "nodes/Node%.ipp:1: %.%./sim/Sim%.h: kivo%-sim/nodes includes kivo%-sim/sim", "an implementation part")

output, status = checked(T.repo)
T.expectEqual(status, 0, "the tree as it stands: " .. output)
