#include "SceneTestFixtures.h"

#include "kivo-sim/scene/KIVOScissorRect.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <cmath>
#include <string>

namespace {

class ScissorRectTest : public SceneTest {
protected:
	QXMetaRect<float> Window(const char* name) {
		QXMetaMatrix4x4<float> identity;
		identity.Ident();
		return GlobalObject<KIVOScissorRect>(name)->GetScissorRect(identity);
	}
};

void ExpectRect(const QXMetaRect<float>& rect, float xMin, float yMin, float xMax, float yMax, const std::string& what) {
	EXPECT_NEAR(rect.xMin, xMin, 1e-3) << what;
	EXPECT_NEAR(rect.yMin, yMin, 1e-3) << what;
	EXPECT_NEAR(rect.xMax, xMax, 1e-3) << what;
	EXPECT_NEAR(rect.yMax, yMax, 1e-3) << what;
}

} // namespace

TEST_F(ScissorRectTest, AWindowRectangleStaysInsideEveryAncestor) {
	struct Case {
		const char* parentRect;
		float xMin, yMin, xMax, yMax;
	};
	const Case cases[] = {
		{"50, 50, 200, 200", 50, 50, 100, 100},
		// wholly outside: collapsed onto the parent's nearest corner
		{"150, 150, 200, 200", 150, 150, 150, 150},
		// min above max clips as the ordered rectangle does
		{"200, 200, 50, 50", 50, 50, 100, 100},
	};
	for (const Case& test : cases) {
		ASSERT_EQ(mContext.Run(std::string("parent = KIVOScissorRect.new() parent:setRect(") + test.parentRect + ")\n"
			"child = KIVOScissorRect.new() child:setRect(0, 0, 100, 100) child:setScissorRect(parent)\n"),
			0);
		ExpectRect(Window("child"), test.xMin, test.yMin, test.xMax, test.yMax, test.parentRect);
	}
	EXPECT_EQ(Eval("print(r(parent:getRect()))"), "200 200 50 50");

	// a grandparent clips through the parent
	ASSERT_EQ(mContext.Run(
		"parent:setRect(0, 0, 80, 80) top = KIVOScissorRect.new() top:setRect(20, 30, 60, 200)\n"
		"parent:setScissorRect(top)\n"),
		0);
	ExpectRect(Window("child"), 20, 30, 60, 80, "grandparent");
	// a new rect clips to nothing
	ExpectRect(Window("top") , 20, 30, 60, 200, "top");
	ASSERT_EQ(mContext.Run("empty = KIVOScissorRect.new()"), 0);
	ExpectRect(Window("empty"), 0, 0, 0, 0, "new");
}

TEST_F(ScissorRectTest, TheRectangleMovesAndTurnsWithItsTransform) {
	ASSERT_EQ(mContext.Run(
		"s = KIVOScissorRect.new() s:setRect(-10, -10, 10, 10) s:setLoc(50, 50) s:setRot(0, 0, 45)\n"),
		0);
	ExpectRect(Window("s"), -10, -10, 10, 10, "before the update");
	UpdateNodes();
	const float half = 10.0f * std::sqrt(2.0f);
	ExpectRect(Window("s"), 50 - half, 50 - half, 50 + half, 50 + half, "turned 45 degrees");

	// through the world-to-window matrix too
	QXMetaMatrix4x4<float> toWindow;
	toWindow.Scale(2, 2, 1);
	const QXMetaRect<float> scaled = GlobalObject<KIVOScissorRect>("s")->GetScissorRect(toWindow);
	EXPECT_NEAR(scaled.xMax, 2 * (50 + half), 1e-3);
}

TEST_F(ScissorRectTest, ARectNeverBecomesItsOwnAncestor) {
	ASSERT_EQ(mContext.Run(
		"a = KIVOScissorRect.new() a:setRect(0, 0, 10, 10)\n"
		"b = KIVOScissorRect.new() b:setRect(0, 0, 20, 20) b:setScissorRect(a)\n"
		"c = KIVOScissorRect.new() c:setRect(0, 0, 30, 30) c:setScissorRect(b)\n"),
		0);
	// itself, or a rect whose chain leads back: refused, logged, unchanged
	const std::string log = mContext.RunCaptured("a:setScissorRect(a) a:setScissorRect(c)");
	EXPECT_NE(log.find("refused"), std::string::npos) << log;
	// asserted: with a loop the clipping walk below would never end
	ASSERT_EQ(GlobalObject<KIVOScissorRect>("a")->GetScissorRect(), nullptr);
	ExpectRect(Window("c"), 0, 0, 10, 10, "chain");

	// a long chain is walked without recursion
	ASSERT_EQ(mContext.Run(
		"local last = c\n"
		"for i = 1, 100000 do local s = KIVOScissorRect.new() s:setRect(0, 0, 40, 40) s:setScissorRect(last) last = s end\n"
		"deepest = last\n"
		"a:setScissorRect(deepest)\n"),
		0);
	ASSERT_EQ(GlobalObject<KIVOScissorRect>("a")->GetScissorRect(), nullptr);
	ExpectRect(Window("deepest"), 0, 0, 10, 10, "deep chain");

	// another class gives no parent; the old one is let go
	ASSERT_EQ(mContext.Run("b:setScissorRect(KIVOTransform.new())"), 0);
	ExpectRect(Window("b"), 0, 0, 20, 20, "no parent");
}
