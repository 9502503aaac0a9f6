#include "SceneTestFixtures.h"

#include "kivo-sim/scene/KIVOCameraFitter2D.h"
#include "kivo-sim/scene/KIVOTransform.h"
#include "kivo-sim/scene/KIVOViewport.h"

#include <cmath>
#include <string>

namespace {

// `fitter` over a 320 x 480 viewport showing 320 x 480 world units, so the
// view rectangle V is (-160, -240, 160, 240); `cam` a transform it moves.
const char* const kFitterScript =
	"viewport = KIVOViewport.new() viewport:setSize(320, 480) viewport:setScale(320, 480)\n"
	"cam = KIVOTransform.new()\n"
	"fitter = KIVOCameraFitter2D.new() fitter:setViewport(viewport) fitter:setCamera(cam)\n";

class CameraFitterTest : public SceneTest {
protected:
	CameraFitterTest() { mContext.Run(kFitterScript); }

	KIVOCameraFitter2D& Fitter() { return *GlobalObject<KIVOCameraFitter2D>("fitter"); }
	KIVOTransform& Camera() { return *GlobalObject<KIVOTransform>("cam"); }
};

} // namespace

TEST_F(CameraFitterTest, ANewFitterHasTheDefaults) {
	EXPECT_EQ(Eval("local f = KIVOCameraFitter2D.new()\n"
	               "print(f:getFitMode(), r(f:getFitLoc()), f:getFitScale(), r(f:getTargetLoc()), f:getTargetScale(), "
	               "f:getFitDistance(), f.FITTING_MODE_MASK, KIVOCameraFitter2D.FITTING_MODE_MASK)"),
		"7\t0 0\t1\t0 0\t1\t0\t15\tnil");
}

TEST_F(CameraFitterTest, AnchorsAreFittedIntoTheViewsAspect) {
	ASSERT_EQ(mContext.Run(
		// a new link schedules nothing: the parent's next change reaches the anchor
		"player = KIVOTransform.new()\n"
		"anchor = KIVOCameraAnchor2D.new() anchor:setRect(-10, -10, 10, 10) anchor:setParent(player)\n"
		"player:setLoc(100, 50)\n"
		"fitter:insertAnchor(anchor) fitter:insertAnchor(anchor) fitter:start()\n"),
		0);
	EXPECT_EQ(Eval("print(anchor.INHERIT_LOC ~= nil, KIVOCameraAnchor2D.INHERIT_LOC)"), "true\tnil");
	Step(0.1f);
	// A = (90, 40, 110, 60); F keeps its width 20 and takes V's aspect
	EXPECT_EQ(Eval("print(r(fitter:getFitLoc()), fitter:getFitScale(), r(cam:getLoc()), r(cam:getScl()))"),
		"100 50\t0.0625\t100 50 0\t0.063 0.063 1");

	ASSERT_EQ(mContext.Run("fitter:setMin(40)"), 0);
	Step(0.1f);
	EXPECT_EQ(Eval("print(fitter:getFitScale())"), "0.125");

	// an anchor follows its parent within the step
	ASSERT_EQ(mContext.Run("player:setLoc(-30, 20)"), 0);
	Step(0.1f);
	EXPECT_EQ(Eval("print(r(fitter:getFitLoc()), r(cam:getLoc()))"), "-30 20\t-30 20 0");

	// a stopped fitter leaves the camera where it is
	ASSERT_EQ(mContext.Run("fitter:stop() player:setLoc(500, 500)"), 0);
	Step(0.1f);
	EXPECT_EQ(Eval("print(r(cam:getLoc()))"), "-30 20 0");

	// removing the anchor lets go of it; clearAnchors drops camera and viewport
	ASSERT_EQ(mContext.Run("fitter:removeAnchor(anchor) fitter:removeAnchor(anchor) fitter:clearAnchors()"), 0);
	EXPECT_EQ(Eval("print(fitter:getFitDistance())"), "0");
}

TEST_F(CameraFitterTest, TheDamperSetsTheShareOfTheWayEachStepCovers) {
	struct Case {
		float damper;
		float x1, scale1;  // after one step from (0, 0) scale 1 towards (100, 0) scale 2
		float x2, scale2;  // after two
	};
	const Case cases[] = {
		{0.5f, 50, 1.5f, 75, 1.75f},
		{0.0f, 100, 2, 100, 2},
		{-1.0f, 100, 2, 100, 2},
		{1.0f, 0, 1, 0, 1},
		{3.0f, 0, 1, 0, 1},
	};
	for (const Case& test : cases) {
		ASSERT_EQ(mContext.Run("cam:setLoc(0, 0) cam:setScl(1) fitter:setFitLoc(100, 0) fitter:setFitScale(2) "
		                       "fitter:setDamper(" + std::to_string(test.damper) + ") fitter:start()"),
			0);
		Step(0.1f);
		EXPECT_FLOAT_EQ(Camera().GetLoc().x, test.x1) << test.damper;
		EXPECT_FLOAT_EQ(Camera().GetScl().y, test.scale1) << test.damper;
		Step(0.1f);
		EXPECT_FLOAT_EQ(Camera().GetLoc().x, test.x2) << test.damper;
		EXPECT_FLOAT_EQ(Camera().GetScl().x, test.scale2) << test.damper;
		EXPECT_EQ(Camera().GetScl().z, 1.0f);
		ASSERT_EQ(mContext.Run("fitter:stop()"), 0);
	}
	// the fit set by script switched the anchors off
	EXPECT_EQ(Eval("fitter:setFitMode(8) print(fitter:getFitMode())"), "11");
}

TEST_F(CameraFitterTest, BoundsKeepTheTargetViewInside) {
	struct Case {
		const char* setup;  // viewport, camera turn, bounds; then the fit
		const char* target;
	};
	const Case cases[] = {
		// fits: moved inside, scale unchanged
		{"viewport:setSize(100, 100) viewport:setScale(100, 100) fitter:setBounds(0, 0, 1000, 1000) "
		 "fitter:setFitLoc(0, 0)", "50 50\t1"},
		// too wide: takes the bounds' width, its height centred
		{"viewport:setSize(200, 100) viewport:setScale(200, 100) fitter:setBounds(0, 0, 100, 100) "
		 "fitter:setFitLoc(100, 50)", "50 50\t0.5"},
		// a turned camera shows the turned view's bounding box
		{"cam:setRot(0, 0, 90) fitter:setBounds(-1000, -1000, 1000, 1000) fitter:setFitLoc(0, 0)", "0 0\t1.5"},
		// bounds without area: scale 0 at the origin
		{"fitter:setBounds(0, 0, 0, 100) fitter:setFitLoc(30, 30)", "0 0\t0"},
		// never set, bounds start without area too
		{"fitter:setFitMode(8) fitter:setFitLoc(30, 30)", "0 0\t0"},
		// not four numbers: bounds off
		{"fitter:setBounds(0, 0, 0, 100) fitter:setBounds(1, 2) fitter:setFitLoc(30, 30)", "30 30\t1"},
	};
	for (const Case& test : cases) {
		ASSERT_EQ(mContext.Run(std::string(kFitterScript) + test.setup), 0) << test.setup;
		EXPECT_EQ(Eval("print(r(fitter:getTargetLoc()), r(fitter:getTargetScale()))"), test.target) << test.setup;
	}
}

TEST_F(CameraFitterTest, SnapsMoveOnlyWhatTheyName) {
	ASSERT_EQ(mContext.Run("cam:setLoc(1, 2, 3) cam:setScl(4) fitter:setFitLoc(5, 6, true)"), 0);
	EXPECT_EQ(Eval("print(r(cam:getLoc()), r(cam:getScl()), fitter:getFitMode())"), "5 6 0\t4 4 1\t3");
	ASSERT_EQ(mContext.Run("fitter:setFitScale(2, true) other = KIVOTransform.new() fitter:snapToTarget(other)"), 0);
	EXPECT_EQ(Eval("print(r(cam:getScl()), r(other:getLoc()), r(other:getScl()))"), "2 2 1\t5 6 0\t2 2 1");
	// without a viewport the target stays; the snap uses it
	ASSERT_EQ(mContext.Run("fitter:setViewport(nil) fitter:setFitLoc(9, 9, true)"), 0);
	EXPECT_EQ(Eval("print(r(cam:getLoc()), r(fitter:getFitLoc()))"), "5 6 0\t9 9");
}

TEST_F(CameraFitterTest, AViewWithoutAreaLeavesFitAndTargetAsTheyWere) {
	ASSERT_EQ(mContext.Run(
		// a new link schedules nothing: the parent's next change reaches the anchor
		"player = KIVOTransform.new()\n"
		"anchor = KIVOCameraAnchor2D.new() anchor:setRect(-10, -10, 10, 10) anchor:setParent(player)\n"
		"player:setLoc(100, 50)\n"
		"fitter:insertAnchor(anchor) fitter:setBounds(-1000, -1000, 1000, 1000) fitter:start()\n"),
		0);
	Step(0.1f);
	ASSERT_EQ(Eval("print(fitter:getFitScale(), fitter:getTargetScale())"), "0.0625\t0.0625");
	const char* const sizes[] = {"0, 480", "320, 0", "0, 0"};
	for (const char* size : sizes) {
		ASSERT_EQ(mContext.Run(std::string("viewport:setSize(") + size + ") player:setLoc(7, 7)"), 0);
		Step(0.1f);
		EXPECT_EQ(Eval("print(r(fitter:getFitLoc()), fitter:getFitScale(), r(fitter:getTargetLoc()), fitter:getTargetScale())"),
			"100 50\t0.0625\t100 50\t0.0625") << size;
		EXPECT_TRUE(std::isfinite(Camera().GetLoc().x) && std::isfinite(Camera().GetScl().x)) << size;
		EXPECT_FLOAT_EQ(Camera().GetScl().x, 0.0625f) << size;
		ASSERT_EQ(mContext.Run("viewport:setSize(320, 480) player:setLoc(100, 50)"), 0);
		Step(0.1f);
	}
}
