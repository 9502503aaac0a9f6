-- scripts/check-includes.py fails on an include that points up, between the
-- libraries or between the folders of kivo-sim or qx-util, and names it; the
-- tree as it stands passes, with the definitions of the build that runs this
-- test. It judges what the compiler follows, however spelled, on a source
-- tree alone or with a build's definitions.
local T = require "KivoScriptTest"

local scratch = io.popen("pwd"):read("*l")
local tree = T.writeTree
local function checked(root, build) return T.runRepoCheck("check-includes.py", root, build) end

-- the headers the trees include: the compiler judges only what it finds
local headers = {}
for _, name in ipairs { "kivo-sim/gfx/Device.h", "qx-util/Vec.h", "kivo-sim/particles/System.h", "kivo-sim/sim/Sim.h",
	"kivo-core/Lua.h", "kivo-app/App.h", "platform/egl/Egl.h", "kivo-sim/scene/Transform.h", "kivo-sim/anim/Ease.h",
	"kivo-sim/decks/Grid.h", "kivo-sim/text/Font.h",
	"qx-util/maths/Box.h", "qx-util/streams/Stream.h" } do
	headers["src/" .. name] = ""
end
local function withHeaders(files)
	for name, text in pairs(headers) do files[name] = files[name] or text end
	return files
end

local downward = {
	["src/kivo-sim/scene/Draw.cpp"] = '#include "kivo-sim/gfx/Device.h"\n#include "qx-util/Vec.h"\n#include <vector>\n',
	["src/kivo-sim/sim/Setup.cpp"] = '#include "kivo-sim/particles/System.h"\n#include "kivo-sim/scene/Prop.h"\n',
	["src/kivo-util/Task.cpp"] = '#include "kivo-sim/sim/Sim.h"\n#include "kivo-core/Lua.h"\n',
	["src/kivo-cli/main.cpp"] = '#include "kivo-app/App.h"\n#include "platform/egl/Egl.h"\n',
	["src/kivo-sim/scene/Near.cpp"] = '#include "../gfx/Device.h"\n#include "./Prop.h"\n#include "Prop.h"\n',
	["src/kivo-sim/scene/Prop.h"] = '#include "../../qx-util/Vec.h"\n',
	["src/qx-util/files/Save.cpp"] = '#include "qx-util/streams/Stream.h"\n#include "qx-util/maths/Box.h"\n',
}
os.execute("rm -rf '" .. scratch .. "/down' '" .. scratch .. "/up' '" .. scratch .. "/built'")
tree(scratch .. "/down", withHeaders(downward))
local output, status = checked(scratch .. "/down")
T.expectEqual(status, 0, "includes that point down pass: " .. output)

local upward = {
	["src/kivo-sim/gfx/Shader.cpp"] = '#include "kivo-sim/scene/Transform.h"\n',
	["src/kivo-sim/nodes/Node.cpp"] = '  #  include "kivo-sim/anim/Ease.h"\n',
	["src/qx-util/Stream.h"] = '#include <kivo-core/Lua.h>\n',
	["src/kivo-sim/scene/Fine.cpp"] = '#include "kivo-sim/decks/Grid.h"\n',
	["src/qx-util/maths/Box.cpp"] = '#include "qx-util/streams/Stream.h"\n',
	-- relative paths and inline parts are judged by the file they name
	["src/kivo-sim/gfx/Relative.cpp"] = '#include "../scene/Transform.h"\n',
	["src/kivo-sim/gfx/Dotted.cpp"] = '#include "./../anim/Ease.h"\n',
	["src/kivo-sim/gfx/Through.cpp"] = '#include "kivo-sim/gfx/../text/Font.h"\n',
	["src/qx-util/Stream.inl"] = '#include "../kivo-core/Lua.h"\n',
	["src/kivo-sim/nodes/Node.ipp"] = '#include "../sim/Sim.h"\n',
	-- spellings the compiler follows as it does any other
	["src/kivo-sim/nodes/Macro.cpp"] = '#define UPPER "kivo-sim/sim/Sim.h"\n#include UPPER\n',
	["src/kivo-sim/gfx/Comment.cpp"] = '#include /* the scene */ "kivo-sim/scene/Transform.h"\n',
	["src/kivo-sim/gfx/Digraph.cpp"] = '%:include "kivo-sim/anim/Ease.h"\n',
	["src/kivo-sim/gfx/Bom.cpp"] = '\239\187\191#include "kivo-sim/decks/Grid.h"\n',
	["src/kivo-sim/gfx/Spliced.cpp"] = '#inc\\\nlude "kivo-sim/text/Font.h"\n',
	["src/qx-base/Part.inc"] = '#include "kivo-core/Lua.h"\n',
	["src/qx-base/Part.hh"] = '#include "kivo-app/App.h"\n',
	["src/qx-base/Part.hxx"] = '#include "platform/egl/Egl.h"\n',
	["src/qx-base/Part.tcc"] = '#include "qx-util/Vec.h"\n',
	["src/kivo-sim/nodes/Linked.cpp"] = '#include "scene/Transform.h"\n',
	["src/qx-util/Linked.cpp"] = '#include "qx-util/Lua.h"\n',
}
tree(scratch .. "/up", withHeaders(upward))
-- a folder and a header that are links to places above
os.execute("ln -s ../scene '" .. scratch .. "/up/src/kivo-sim/nodes/scene' && ln -s ../kivo-core/Lua.h '" ..
	scratch .. "/up/src/qx-util/Lua.h'")
output, status = checked(scratch .. "/up")
T.expectEqual(status, 1, "includes that point up fail")
T.expectMatch(output, "gfx/Shader%.cpp:1: kivo%-sim/scene/Transform%.h", "a graphics file including the scene")
T.expectMatch(output, "nodes/Node%.cpp:1: kivo%-sim/anim/Ease%.h", "a node including animation, spaced")
T.expectMatch(output, "qx%-util/Stream%.h:1: kivo%-core/Lua%.h", "a library including one above it")
T.expectEqual(output:find("Fine.cpp", 1, true), nil, "the scene including decks is no fault")
T.expectMatch(output, "gfx/Relative%.cpp:1: kivo%-sim/scene/Transform%.h: kivo%-sim/gfx includes kivo%-sim/scene",
	"a relative path up to the scene")
T.expectMatch(output, "gfx/Dotted%.cpp:1: kivo%-sim/anim/Ease%.h: kivo%-sim/gfx includes kivo%-sim/anim",
	"a dotted relative path")
T.expectMatch(output, "gfx/Through%.cpp:1: .*: kivo%-sim/gfx includes kivo%-sim/text", "a path that climbs inside the name")
T.expectMatch(output, "qx%-util/Stream%.inl:1: kivo%-core/Lua%.h: qx%-util includes kivo%-core", "an inline part")
T.expectMatch(output, "nodes/Node%.ipp:1: kivo%-sim/sim/Sim%.h: kivo%-sim/nodes includes kivo%-sim/sim", "an implementation part")
for _, case in ipairs {
	{ "nodes/Macro%.cpp:1: kivo%-sim/sim/Sim%.h: kivo%-sim/nodes includes kivo%-sim/sim", "a macro include" },
	{ "gfx/Comment%.cpp:1: kivo%-sim/scene/Transform%.h: kivo%-sim/gfx includes", "a comment inside the directive" },
	{ "gfx/Digraph%.cpp:1: kivo%-sim/anim/Ease%.h: kivo%-sim/gfx includes", "a digraph" },
	{ "gfx/Bom%.cpp:1: kivo%-sim/decks/Grid%.h: kivo%-sim/gfx includes", "a byte-order mark" },
	{ "gfx/Spliced%.cpp:2: kivo%-sim/text/Font%.h: kivo%-sim/gfx includes", "a directive spliced over two lines" },
	{ "qx%-base/Part%.inc:1: kivo%-core/Lua%.h: qx%-base includes kivo%-core", "an .inc part" },
	{ "qx%-base/Part%.hh:1: kivo%-app/App%.h: qx%-base includes kivo%-app", "an .hh header" },
	{ "qx%-base/Part%.hxx:1: platform/egl/Egl%.h: qx%-base includes platform", "an .hxx header" },
	{ "qx%-base/Part%.tcc:1: qx%-util/Vec%.h: qx%-base includes qx%-util", "a .tcc part" },
	{ "nodes/Linked%.cpp:1: kivo%-sim/scene/Transform%.h: kivo%-sim/nodes includes kivo%-sim/scene", "a linked folder" },
	{ "qx%-util/maths/Box%.cpp:1: qx%-util/streams/Stream%.h: qx%-util/maths includes qx%-util/streams",
		"one of qx-util's folders including a later one" },
	{ "qx%-util/Linked%.cpp:1: kivo%-core/Lua%.h: qx%-util includes kivo%-core", "a linked header" },
} do
	T.expectMatch(output, case[1], case[2])
end

-- with a build, each file is read with its command's definitions
tree(scratch .. "/built", withHeaders {
	["src/kivo-sim/gfx/Defined.cpp"] = "#include KIVO_SCENE_HEADER\n",
	-- as CMake writes it: the shell's quoting inside JSON's
	["build/compile_commands.json"] = (([[[{"directory": "ROOT/build", "file": "ROOT/src/kivo-sim/gfx/Defined.cpp",
"command": "c++ -IROOT/src -DKIVO_SCENE_HEADER=\\\"kivo-sim/scene/Transform.h\\\" -c Defined.cpp"}]
]]):gsub("ROOT", scratch .. "/built")),
})
output, status = checked(scratch .. "/built")
T.expectEqual(status, 0, "without the build's definition nothing is included: " .. output)
output, status = checked(scratch .. "/built", scratch .. "/built/build")
T.expectEqual(status, 1, "with the build's definition: " .. output)
T.expectMatch(output, "gfx/Defined%.cpp: kivo%-sim/scene/Transform%.h: kivo%-sim/gfx includes kivo%-sim/scene",
	"an include named by the build's definition")

-- The tree as it stands, read as the build that runs this test compiles it
-- (the test command's include check: it runs here alone).
local build = T.kivo:match("^(.*)/src/kivo%-cli/[^/]*$")
T.expectEqual(build and lfs.attributes(build .. "/compile_commands.json", "mode"), "file",
	"the runner's build has its compile commands: " .. T.kivo)
output, status = checked(T.repo, build)
T.expectEqual(status, 0, "the tree as it stands: " .. output)
