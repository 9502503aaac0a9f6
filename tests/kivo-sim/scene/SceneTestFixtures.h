#ifndef SCENE_TEST_FIXTURES_H
#define SCENE_TEST_FIXTURES_H

#include "kivo-sim/sim/SimTestContext.h"

#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"

#include <gtest/gtest.h>

#include <string>

// The simulation's context with its classes registered as the host has
// them; steps drive the action tree and the node graph by hand, so tests
// say exactly when matrices are rebuilt.
class SceneTest : public ::testing::Test {
protected:
	SceneTest() {
		// r(...): the numbers rounded to three places, joined by spaces, so
		// float noise such as 6e-17 reads 0
		mContext.Run(
			"function r(...)\n"
			"  local out = {}\n"
			"  for i = 1, select('#', ...) do\n"
			"    local v = select(i, ...)\n"
			"    out[i] = type(v) == 'number' and string.format('%g', math.floor(v * 1000 + 0.5) / 1000) or tostring(v)\n"
			"  end\n"
			"  return table.concat(out, ' ')\n"
			"end\n"
			// j(r(a()), r(b())): a call inside an argument list gives one value
			"function j(...) return table.concat({...}, ' ') end\n");
	}

	void UpdateNodes() { KIVONodeMgr::Get()->Update(); }

	// One simulation step's worth: the action tree, then the node graph.
	void Step(float seconds) {
		KIVOActionMgr::Get()->Update(seconds);
		KIVONodeMgr::Get()->Update();
	}

	// The last line the script printed (log reports come before it).
	std::string Eval(const std::string& script) {
		std::string text = mContext.RunCaptured(script);
		if (!text.empty() && text.back() == '\n') text.pop_back();
		const size_t lineStart = text.rfind('\n');
		return lineStart == std::string::npos ? text : text.substr(lineStart + 1);
	}

	SimTestContext mContext;
};

#endif
