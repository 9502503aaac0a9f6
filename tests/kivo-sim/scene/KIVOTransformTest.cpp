#include "SceneTestFixtures.h"

#include "kivo-sim/scene/KIVOTransform.h"
#include "qx-util/maths/QXQuaternion.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

class TransformTest : public SceneTest {};

struct TransformScriptCase {
	const char* setup;    // run, then the node graph updates
	const char* printed;  // printed: r() rounds, j() joins
	const char* expected;
};

} // namespace

TEST_F(TransformTest, WorldValuesFollowTheFieldsAtTheNextUpdate) {
	const TransformScriptCase cases[] = {
		// never updated: the identity, which reads a world rotation of 90
		{"", "r(t:getWorldLoc())", "0 0 0"},
		{"", "r(t:getWorldScl())", "1 1 1"},
		{"", "r(t:getWorldDir())", "1 0 0"},
		{"", "r(t:getWorldRot())", "90"},
		{"t:setRot(0, 0, 90)", "r(t:getWorldRot())", "0"},
		{"t:setRot(0, 0, 180)", "r(t:getWorldRot())", "-90"},
		{"t:setRot(0, 0, 30)", "r(t:getWorldDir())", "0.866 0.5 0"},
		{"t:setLoc(10, 20)", "j(r(t:getWorldLoc()), t:getAttr(KIVOTransform.ATTR_WORLD_X_LOC), "
		                     "t:getAttr(KIVOTransform.ATTR_WORLD_Y_LOC))", "10 20 0 10 20"},
		// the z turn wraps at each rebuild; x and y never do
		{"t:setRot(450, 450, 450)", "r(t:getRot())", "450 450 90"},
		{"t:setRot(0, 0, -90)", "r(t:getRot())", "0 0 270"},
		{"t:setRot(0, 0, -360)", "r(t:getRot())", "0 0 360"},
		// the pivot lands on the location, and the turn is about it
		{"t:setPiv(5, 0) t:setLoc(5, 0)", "r(t:modelToWorld(5, 0, 0))", "5 0 0"},
		{"t:setPiv(5, 0) t:setLoc(5, 0) t:setRot(0, 0, 90)", "r(t:modelToWorld(0, 0, 0))", "5 -5 0"},
		{"t:setScl(2)", "r(t:getScl())", "2 2 1"},
		{"t:setScl(2) t:addScl(1)", "r(t:getScl())", "3 3 1"},
		{"t:setScl(2, 3) t:setRot(0, 0, 90)", "r(t:getWorldScl())", "2 3 1"},
		// no inverse: worldToModel applies the matrix itself
		{"t:setScl(0, 1) t:setLoc(1, 2)", "r(t:getWorldDir())", "0 0 0"},
		{"t:setScl(0, 1) t:setLoc(1, 2)", "r(t:worldToModel(3, 4, 0))", "1 6 0"},
		{"t:setLoc(1, 2) t:setRot(0, 0, 90)", "r(t:worldToModel(t:modelToWorld(3, 4, 5)))", "3 4 5"},
		{"t:seek(1, 2, 3, 0, 0, 0)", "j(r(t:getLoc()), r(t:getScl()))", "1 2 3 0 0 0"},
		{"t:setScl(5) t:seekScl()", "r(t:getScl())", "1 1 1"},
		{"t:moveLoc(10, 0, 0, 0)", "r(t:getLoc())", "10 0 0"},
		{"t:move(1, 2, 3, 0, 0, 90, 1, 1, 1)", "j(r(t:getLoc()), r(t:getWorldRot()), r(t:getScl()))", "1 2 3 0 2 2 2"},
	};
	for (const TransformScriptCase& test : cases) {
		ASSERT_EQ(mContext.Run(std::string("t = KIVOTransform.new() ") + test.setup), 0) << test.setup;
		UpdateNodes();
		EXPECT_EQ(Eval(std::string("print(") + test.printed + ")"), test.expected) << test.setup;
	}
}

TEST_F(TransformTest, SettersShowInTheFieldsAtOnceAndInTheMatricesAfterTheUpdate) {
	ASSERT_EQ(mContext.Run("t = KIVOTransform.new() t:setLoc(10, 20) t:setRot(0, 0, 450)"), 0);
	EXPECT_EQ(Eval("print(j(r(t:getLoc()), r(t:getRot()), r(t:getWorldLoc())))"), "10 20 0 0 0 450 0 0 0");
	UpdateNodes();
	EXPECT_EQ(Eval("print(j(r(t:getWorldLoc()), r(t:getRot())))"), "10 20 0 0 0 90");

	// shear does not schedule: it shows once something else does
	ASSERT_EQ(mContext.Run("t:setLoc(0, 0) t:setRot(0, 0, 0) t:forceUpdate() t:setShearByX(0.5)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(t:modelToWorld(1, 0, 0)))"), "1 0 0");
	ASSERT_EQ(mContext.Run("t:scheduleUpdate()"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(t:modelToWorld(1, 0, 0)))"), "1 0.5 0");
}

TEST_F(TransformTest, ParentsCarryTheirWholeTransformOrOnlyTheirPlace) {
	ASSERT_EQ(mContext.Run(
		"parent = KIVOTransform.new() parent:setLoc(100, 0)\n"
		"child = KIVOTransform.new() child:setLoc(10, 0) child:setParent(parent)\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(child:getWorldLoc()))"), "110 0 0");

	// a moved parent moves the child in the same update
	ASSERT_EQ(mContext.Run("parent:setLoc(100, 50)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(child:getWorldLoc()))"), "110 50 0");

	// only the place: the child is not turned with its parent
	ASSERT_EQ(mContext.Run(
		"parent:setLoc(100, 0) parent:setRot(0, 0, 90) child:setParent(nil)\n"
		"child:setAttrLink(KIVOTransform.INHERIT_LOC, parent, KIVOTransform.TRANSFORM_TRAIT)\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(j(r(child:getWorldLoc()), r(child:getWorldRot())))"), "100 10 0 90");

	// both links: the whole transform wins
	ASSERT_EQ(mContext.Run("child:setParent(parent) child:scheduleUpdate()"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(j(r(child:getWorldLoc()), r(child:getWorldRot())))"), "100 10 0 0");

	// nil, or anything without a matrix, takes the parent away; the next
	// update then ignores it
	ASSERT_EQ(mContext.Run("child:clearAttrLink(KIVOTransform.INHERIT_LOC) child:setParent(KIVOColor.new())"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(child:getWorldLoc()))"), "10 0 0");
}

TEST_F(TransformTest, ALinkDoesNotKeepItsParentAlive) {
	ASSERT_EQ(mContext.Run(
		"child = KIVOTransform.new() child:setLoc(1, 0)\n"
		"do local parent = KIVOTransform.new() parent:setLoc(5, 0) child:setParent(parent) end\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(child:getWorldLoc()))"), "6 0 0");
	ASSERT_EQ(mContext.Run("collectgarbage() collectgarbage() child:scheduleUpdate()"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(child:getWorldLoc()))"), "1 0 0");
}

TEST_F(TransformTest, EasedMovesAndSeeksRunAsDrivers) {
	ASSERT_EQ(mContext.Run(
		"t = KIVOTransform.new() t:setLoc(5, 0)\n"
		"move = t:moveLoc(10, 0, 0, 2)\n"
		"still = t:seekRot(0, 0, 0, 1)\n"),
		0);
	EXPECT_EQ(Eval("print(move:getClassName(), move:isBusy(), still:isBusy())"), "KIVOEaseDriver\ttrue\ttrue");
	// a new driver's first step is of no length
	for (int i = 0; i < 5; ++i) Step(0.5f);
	EXPECT_EQ(Eval("print(j(r(t:getLoc()), r(t:getWorldLoc())))"), "15 0 0 15 0 0");
	EXPECT_EQ(Eval("print(move:isBusy())"), "false");

	// seek's scale goals default to 1 when eased, and the goal is turned
	// into a change at the call
	ASSERT_EQ(mContext.Run("t:setScl(3) t:seek(0, 0, 0, 0, 0, 0, nil, nil, nil, 0.5)"), 0);
	for (int i = 0; i < 3; ++i) Step(0.25f);
	EXPECT_EQ(Eval("print(j(r(t:getScl()), r(t:getLoc())))"), "1 1 1 0 0 0");
}

TEST_F(TransformTest, AttributesAnswerTheirIdsOnly) {
	KIVOTransform transform;
	const uint32_t xLoc = KIVOTransform::KIVOTransformAttr::Pack(KIVOTransform::ATTR_X_LOC);

	KIVOAttrOp set;
	set.SetValue<float>(4.0f);
	EXPECT_TRUE(transform.HandleAttrOp(xLoc, set, KIVOAttrOp::OP_SET));
	EXPECT_EQ(transform.GetLoc().x, 4.0f);
	KIVOAttrOp wrongType;
	wrongType.SetValue<int32_t>(9);
	EXPECT_TRUE(transform.HandleAttrOp(xLoc, wrongType, KIVOAttrOp::OP_SET));
	EXPECT_EQ(transform.GetLoc().x, 4.0f);

	KIVOAttrOp add;
	add.SetValue<QXMetaVec3D<float>>(QXMetaVec3D<float>(1, 2, 3));
	EXPECT_TRUE(transform.HandleAttrOp(KIVOTransform::KIVOTransformAttr::Pack(KIVOTransform::ATTR_TRANSLATE), add,
		KIVOAttrOp::OP_ADD));
	EXPECT_EQ(transform.GetLoc().x, 5.0f);
	EXPECT_EQ(transform.GetLoc().z, 3.0f);

	// the rotation as a quaternion: an unturned transform gives the identity
	const uint32_t quatID = KIVOTransform::KIVOTransformAttr::Pack(KIVOTransform::ATTR_ROTATE_QUAT);
	KIVOAttrOp get;
	EXPECT_TRUE(transform.HandleAttrOp(quatID, get, KIVOAttrOp::OP_GET));
	QXQuaternion none;
	none.Init(9, 9, 9, 9);
	const QXQuaternion quat = get.GetValue<QXQuaternion>(none);
	EXPECT_EQ(quat.s, 1.0f);
	EXPECT_EQ(quat.x, 0.0f);
	EXPECT_EQ(quat.y, 0.0f);
	EXPECT_EQ(quat.z, 0.0f);
	EXPECT_EQ(get.GetFlags(), ATTR_FLAG_WRITE);
	KIVOAttrOp check;
	transform.HandleAttrOp(quatID, check, KIVOAttrOp::OP_CHECK);
	EXPECT_EQ(check.GetFlags(), ATTR_READ_WRITE);
	// a set with a value of another type turns it back to nothing
	transform.SetRot(QXMetaVec3D<float>(10, 20, 30));
	EXPECT_TRUE(transform.HandleAttrOp(quatID, wrongType, KIVOAttrOp::OP_SET));
	EXPECT_EQ(transform.GetRot().z, 0.0f);
	QXQuaternion turn;
	turn.SetEuler(0, 0, 90);
	KIVOAttrOp setTurn;
	setTurn.SetValue<QXQuaternion>(turn);
	transform.HandleAttrOp(quatID, setTurn, KIVOAttrOp::OP_SET);
	EXPECT_NEAR(transform.GetRot().z, 90.0f, 1e-3);

	// world values are read-only and the inherit ids are no attributes
	const uint32_t worldScale = KIVOTransformBase::KIVOTransformBaseAttr::Pack(KIVOTransformBase::ATTR_WORLD_X_SCL);
	set.SetValue<float>(5.0f);
	EXPECT_TRUE(transform.HandleAttrOp(worldScale, set, KIVOAttrOp::OP_SET));
	EXPECT_EQ(transform.GetLocalToWorld().m[0], 1.0f);
	EXPECT_EQ(transform.GetAttrFlags(worldScale), ATTR_FLAG_READ);
	EXPECT_EQ(transform.GetAttrFlags(KIVOTransformBase::KIVOTransformBaseAttr::Pack(KIVOTransformBase::TRANSFORM_TRAIT)),
		ATTR_FLAG_READ);
	EXPECT_FALSE(transform.HasAttribute(KIVOTransform::KIVOTransformAttr::Pack(KIVOTransform::INHERIT_TRANSFORM)));
	// index 3 of another class is not this class's
	KIVOAttrOp foreign;
	EXPECT_FALSE(transform.HandleAttrOp(KIVONode::PackAttrID<QXQuaternion>(3), foreign, KIVOAttrOp::OP_GET));
	EXPECT_FALSE(foreign.IsValid());
}

TEST_F(TransformTest, ASerializedTransformRestoresItsTwoDimensionalFields) {
	ASSERT_EQ(mContext.Run(
		"t = KIVOTransform.new() t:setLoc(3, 4, 7) t:setRot(0, 0, 30) t:setScl(2, 2, 5)\n"
		"copy = loadstring(KIVOSerializer.serializeToString(t))()\n"),
		0);
	EXPECT_EQ(Eval("print(copy:getClassName(), j(r(copy:getLoc()), r(copy:getRot()), r(copy:getScl())))"),
		"KIVOTransform\t3 4 0 0 0 30 2 2 1");
}

TEST_F(TransformTest, MethodsOnOtherValuesReturnNothing) {
	EXPECT_EQ(Eval("local t = KIVOTransform.new()\n"
	               "print(select('#', t.getLoc(KIVOColor.new())), select('#', t.getWorldLoc(nil)), "
	               "select('#', t.moveLoc(5)))"),
		"0\t0\t0");
}

// Eased moves land on the very bits they always gave, whatever path the
// driver takes to the attribute: plain transforms, a prop (a subclass),
// every curve, stacked drivers, turns, mirrored scales and a shear; the
// expected text was printed by the first implementation.
TEST_F(TransformTest, DrivenTransformsLandOnTheBitsTheyAlwaysHad) {
	ASSERT_EQ(mContext.Run(
		"out = {}\n"
		"function bits(...)\n"
		"  local s = {}\n"
		"  for i = 1, select('#', ...) do s[i] = string.format('%.17g', (select(i, ...))) end\n"
		"  return table.concat(s, ' ')\n"
		"end\n"
		"ts = {}\n"
		"for i = 1, 3 do\n"
		"  ts[i] = KIVOTransform.new() ts[i]:moveLoc(100 + i % 7, 50 + i % 5, 0, 1000, KIVOEaseType.SMOOTH)\n"
		"end\n"
		"for mode = 0, 11 do\n"
		"  local t = KIVOTransform.new() ts[#ts + 1] = t\n"
		"  t:moveLoc(3.7, -2.3, 1.1, 3.1, mode)\n"
		"end\n"
		"local p = KIVOProp.new() ts[#ts + 1] = p\n"
		"p:moveLoc(7.3, 0.1, 0, 1.2, KIVOEaseType.EASE_IN) p:moveScl(0.25, 0, 0, 0.7)\n"
		"local s = KIVOTransform.new() ts[#ts + 1] = s\n"
		"s:setLoc(-0.5, 3) s:moveLoc(1, 2, 3, 0.9) s:seekLoc(-4, 5, 0, 1.3, KIVOEaseType.LINEAR)\n"
		"s:moveRot(0, 0, 725, 1.1) s:moveScl(-3, 0.5, 0, 1) s:setShearByX(0.25, 0)\n"
		"local l = KIVOTransform.new() ts[#ts + 1] = l\n"
		"l:moveLoc(2, 0, 0, 0.4, KIVOEaseType.SOFT_SMOOTH):setMode(KIVOTimer.PING_PONG)\n"
		"l:moveRot(10, 20, 0, 0.3):setMode(KIVOTimer.LOOP)\n"),
		0);
	for (int i = 0; i < 120; ++i) Step(1.0f / 60.0f);
	const std::string reads = Eval(
		"for i, t in ipairs(ts) do\n"
		"  out[#out + 1] = bits(t:getLoc()) .. ' ' .. bits(t:getRot()) .. ' ' .. bits(t:getScl()) .. ' ' ..\n"
		"    bits(t:modelToWorld(1, 2, 3)) .. ' ' .. bits(t:worldToModel(1, 2, 3))\n"
		"end\n"
		"print(table.concat(out, '|'))");
	// per transform: location, turn, scale, then a point to the world and back
	const char* const expected[] = {
		"1.2502395563274149e-08 6.3130904948138777e-09 0 0 0 0 1 1 1 1 2 3 1 2 3", // 1000 s, smooth
		"1.2626180989627755e-08 6.4368768093459039e-09 0 0 0 0 1 1 1 1 2 3 1 2 3", // 1000 s, smooth
		"1.2749967304159782e-08 6.56066312387793e-09 0 0 0 0 1 1 1 1 2 3 1 2 3", // 1000 s, smooth
		"3.6377053260803223 -2.2612762451171875 1.0814800262451172 0 0 0 1 1 1 4.6377053260803223 -0.2612762451171875 4.0814800262451172 -2.6377053260803223 4.2612762451171875 1.9185199737548828", // curve 0
		"0.61992162466049194 -0.38535666465759277 0.18430101871490479 0 0 0 1 1 1 1.6199216842651367 1.6146433353424072 3.1843008995056152 0.38007837533950806 2.3853566646575928 2.8156991004943848", // curve 1
		"0 0 0 0 0 0 1 1 1 1 2 3 1 2 3", // curve 2
		"2.3672029972076416 -1.4715044498443604 0.70376306772232056 0 0 0 1 1 1 3.3672029972076416 0.52849555015563965 3.7037630081176758 -1.3672029972076416 3.4715044498443604 2.2962369918823242", // curve 3
		"3.698951244354248 -2.2993478775024414 1.0996881723403931 0 0 0 1 1 1 4.698951244354248 -0.29934787750244141 4.0996880531311035 -2.698951244354248 4.2993478775024414 1.9003118276596069", // curve 4
		"0.25374898314476013 -0.15773585438728333 0.075438886880874634 0 0 0 1 1 1 1.2537490129470825 1.8422641754150391 3.0754389762878418 0.74625098705291748 2.1577358245849609 2.9245610237121582", // curve 5
		"3.4413423538208008 -2.1392128467559814 1.023101806640625 0 0 0 1 1 1 4.4413423538208008 -0.13921284675598145 4.023101806640625 -2.4413423538208008 4.1392126083374023 1.976898193359375", // curve 6
		"3.2016425132751465 -1.9902100563049316 0.95183968544006348 0 0 0 1 1 1 4.2016425132751465 0.0097899436950683594 3.9518396854400635 -2.2016425132751465 3.9902100563049316 2.0481603145599365", // curve 7
		"3.2199060916900635 -2.0015630722045898 0.95726937055587769 0 0 0 1 1 1 4.2199058532714844 -0.0015630722045898438 3.9572694301605225 -2.2199060916900635 4.0015630722045898 2.0427305698394775", // curve 8
		"1.5144999027252197 -0.94144582748413086 0.45025673508644104 0 0 0 1 1 1 2.5144999027252197 1.0585541725158691 3.4502568244934082 -0.51449990272521973 2.9414458274841309 2.5497431755065918", // curve 9
		"2.739811897277832 -1.7031263113021851 0.81453871726989746 0 0 0 1 1 1 3.739811897277832 0.29687368869781494 3.8145387172698975 -1.739811897277832 3.7031264305114746 2.1854612827301025", // curve 10
		"0 0 0 0 0 0 1 1 1 1 2 3 1 2 3", // curve 11
		"7.3000001907348633 0.10000000149011612 0 0 0 0 1.2500002384185791 1 1 8.5500001907348633 2.0999999046325684 3 -5.0399990081787109 1.8999999761581421 3", // prop
		"-2.9999992847442627 6.9999961853027344 3 0 0 5 -2 1.5 1 -5.2865390777587891 10.187841415405273 6 -1.7745000123977661 -3.1094365119934082 0", // stacked, turned, mirrored, sheared
		"1.9930559396743774 0 0 8.1702594757080078 16.340518951416016 0 1 1 1 3.8680987358093262 1.5533547401428223 2.8410036563873291 -1.7969794273376465 2.3491184711456299 2.2888140678405762", // ping-pong and looped turn
	};
	std::vector<std::string> got;
	for (size_t start = 0, end; start <= reads.size(); start = end + 1) {
		end = reads.find('|', start);
		if (end == std::string::npos) end = reads.size();
		got.push_back(reads.substr(start, end - start));
	}
	ASSERT_EQ(got.size(), sizeof(expected) / sizeof(expected[0])) << reads;
	for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "transform " << i + 1;
}

// The rebuild skips the sine calls of unturned axes and the shear product
// when there is no shear, and moves only the translations while the turn
// and scale stay; the matrices must still be the bits of the full product,
// with signed zeros, mirrored, flat and infinite scales and NaN.
TEST_F(TransformTest, RebuildGivesTheBitsOfTheFullProduct) {
	typedef QXMetaVec3D<float> V;
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float noShear[KIVOTransform::TOTAL_SHEAR] = {0, 0, 0, 0, 0, 0};
	const float zeroShear[KIVOTransform::TOTAL_SHEAR] = {-0.0f, 0, -0.0f, 0, 0, -0.0f};
	const float someShear[KIVOTransform::TOTAL_SHEAR] = {0.5f, 0, 0, -0.25f, 0, 0};
	struct Case {
		V loc, rot, scale, piv;
		const float* shear;
	};
	const Case cases[] = {
		{V(1, 2, 3), V(0, 0, 0), V(1, 1, 1), V(0, 0, 0), noShear},
		{V(-0.0f, 0, -0.0f), V(-0.0f, 0, -0.0f), V(-0.0f, 1, -1), V(0, 0, 0), noShear},
		{V(-0.0f, 5, 0), V(0, 0, 0), V(-2, -0.0f, 3), V(0, 0, 0), zeroShear},
		{V(1, 2, 3), V(0, 0, 30), V(2, 3, 1), V(0, 0, 0), noShear},
		{V(1, 2, 3), V(1e-30f, -0.0f, 360), V(1, 1, 1), V(0, 0, 0), noShear},
		{V(1, 2, 3), V(10, 20, 30), V(1, -1, 2), V(4, -0.0f, 0), someShear},
		{V(1, 2, 3), V(0, 0, 0), V(1, 1, 1), V(0, 0, 0), someShear},
		{V(1, 2, 3), V(0, 0, 0), V(inf, 1, 1), V(0, 0, 0), noShear},
		{V(1, 2, 3), V(0, 0, 45), V(1, nan, 1), V(0, 0, 0), zeroShear},
		{V(nan, -inf, -0.0f), V(0, 0, 0), V(1, 1, 1), V(0, 0, 0), noShear},
		{V(1, 2, 3), V(0, 0, -90), V(-0.0f, -0.0f, -0.0f), V(1, 1, 1), noShear},
		{V(1, -2, 3), V(0, 0, 10), V(0, 1, 1), V(0, 0, 0), noShear},
		{V(inf, 2, -3), V(0, 0, 10), V(2, 1, 1), V(0, 0, 0), noShear},
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
		const Case& c = cases[i];
		KIVOTransform transform;
		// built before at another place, and at another place and turn
		transform.SetLoc(V(5, -7, 0.5f));
		transform.RebuildLocalToWorld();
		transform.SetLoc(V(c.loc.z, c.loc.x, c.loc.y));
		transform.SetRot(c.rot);
		transform.SetScl(c.scale);
		transform.SetPiv(c.piv);
		for (uint32_t f = 0; f < KIVOTransform::TOTAL_SHEAR; ++f) transform.SetShear(f, c.shear[f]);
		transform.RebuildLocalToWorld();
		transform.SetLoc(c.loc);
		transform.RebuildLocalToWorld();

		// the full product, on the rotation as the rebuild wrapped it
		const float degrees = 0.017453292f;
		const V rot = transform.GetRot();
		QXMetaAffine3D<float> expected;
		expected.ScRoTr(c.scale.x, c.scale.y, c.scale.z, rot.x * degrees, rot.y * degrees, rot.z * degrees, c.loc.x,
			c.loc.y, c.loc.z);
		QXMetaAffine3D<float> shear;
		shear.Shear(c.shear[0], c.shear[1], c.shear[2], c.shear[3], c.shear[4], c.shear[5]);
		expected.Prepend(shear);
		if (c.piv.x != 0.0f || c.piv.y != 0.0f || c.piv.z != 0.0f) {
			QXMetaAffine3D<float> pivot;
			pivot.Translate(-c.piv.x, -c.piv.y, -c.piv.z);
			expected.Prepend(pivot);
		}
		QXMetaAffine3D<float> inverse;
		inverse.Inverse(expected);
		EXPECT_EQ(memcmp(transform.GetLocalToWorld().m, expected.m, sizeof(expected.m)), 0) << "case " << i;
		EXPECT_EQ(memcmp(transform.GetWorldToLocal().m, inverse.m, sizeof(inverse.m)), 0) << "case " << i;
	}
}

// A plain transform's attributes take the driver's changes straight into
// their fields; a prop's go through its HandleAttrOp. The same moves, with
// a source link, two links on one field and a script adding in between,
// must land on the same bits either way.
TEST_F(TransformTest, DirectAndHandledDriverChangesAgree) {
	ASSERT_EQ(mContext.Run(
		"function drive(t)\n"
		"  t:moveLoc(3.3, -1.7, 0.2, 0.8, KIVOEaseType.SHARP_SMOOTH)\n"
		"  t:moveRot(0, 0, 33, 0.5, KIVOEaseType.FLAT)\n"
		"  local d = KIVOEaseDriver.new()\n"
		"  d:reserveLinks(3)\n"
		"  d:setLink(1, t, KIVOTransform.ATTR_X_SCL, 1.5, KIVOEaseType.LINEAR)\n"
		"  d:setLink(2, t, KIVOTransform.ATTR_X_SCL, -0.5, KIVOEaseType.EASE_OUT)\n"
		"  d:setLink(3, t, KIVOTransform.ATTR_Y_PIV, src, KIVOTransform.ATTR_X_LOC)\n"
		"  d:setSpan(0.6) d:start()\n"
		"end\n"
		"src = KIVOTransform.new() src:moveLoc(9, 0, 0, 1)\n"
		"plain = KIVOTransform.new() prop = KIVOProp.new()\n"
		"drive(plain) drive(prop)\n"
		"function read(t)\n"
		"  local s = {}\n"
		"  for _, v in ipairs({t:getLoc()}) do s[#s + 1] = string.format('%.17g', v) end\n"
		"  for _, v in ipairs({t:getRot()}) do s[#s + 1] = string.format('%.17g', v) end\n"
		"  for _, v in ipairs({t:getScl()}) do s[#s + 1] = string.format('%.17g', v) end\n"
		"  for _, v in ipairs({t:getPiv()}) do s[#s + 1] = string.format('%.17g', v) end\n"
		"  for _, v in ipairs({t:modelToWorld(1, 2, 3)}) do s[#s + 1] = string.format('%.17g', v) end\n"
		"  return table.concat(s, ' ')\n"
		"end\n"),
		0);
	for (int i = 0; i < 70; ++i) {
		Step(1.0f / 60.0f);
		if (i == 20) {
			ASSERT_EQ(mContext.Run("plain:addLoc(0.125, 0, 0) prop:addLoc(0.125, 0, 0)"), 0);
		}
		ASSERT_EQ(Eval("print(read(plain) == read(prop))"), "true") << "step " << i << ": "
			<< Eval("print(read(plain))") << " / " << Eval("print(read(prop))");
	}
	EXPECT_NE(Eval("print(read(plain))"), Eval("print(read(KIVOTransform.new()))"));
}

// A rebuild after a change of place alone only moves the translations; every
// way a script changes the turn or the scale must bring the full build back,
// so the matrices match those of a transform built fresh from the same fields.
TEST_F(TransformTest, EveryChangeOfTurnOrScaleRebuildsInFull) {
	const char* const changes[] = {
		"t:setRot(0, 0, 30)",
		"t:addRot(0, 0, 15)",
		"t:setScl(2, 3)",
		"t:addScl(0.5, 0)",
		"t:setAttr(KIVOTransform.ATTR_Z_ROT, 45)",
		"t:setAttr(KIVOTransform.ATTR_Y_SCL, -1)",
		"t:moveRot(0, 0, 90, 0.05)",
		"t:moveScl(1, 0, 0, 0.05)",
		"t:seekRot(10, 0, 0, 0.05)",
		"t:moveAttr(KIVOTransform.ATTR_Z_ROT, 20, 0.05)",
		"src = KIVOScriptNode.new() src:reserveAttrs(1) src:setAttr(0, 60) t:setAttrLink(KIVOTransform.ATTR_Z_ROT, src, 0)",
		"t:setRot(0, 0, -1e-8)",
	};
	for (const char* change : changes) {
		ASSERT_EQ(mContext.Run("t = KIVOTransform.new() t:setLoc(1, 2, 0)"), 0);
		Step(1.0f / 60.0f);
		ASSERT_EQ(mContext.Run(std::string(change) + " t:addLoc(3, -1, 0) t:scheduleUpdate()"), 0) << change;
		for (int i = 0; i < 6; ++i) {
			Step(1.0f / 60.0f);
			ASSERT_EQ(mContext.Run("t:addLoc(0.25, 0, 0) t:scheduleUpdate()"), 0);
		}
		Step(1.0f / 60.0f);
		EXPECT_EQ(Eval("local f = KIVOTransform.new()\n"
					   "f:setLoc(t:getLoc()) f:setRot(t:getRot()) f:setScl(t:getScl()) f:forceUpdate()\n"
					   "local a = {t:modelToWorld(1, 2, 3)} local b = {f:modelToWorld(1, 2, 3)}\n"
					   "local c = {t:worldToModel(1, 2, 3)} local d = {f:worldToModel(1, 2, 3)}\n"
					   "local same = true\n"
					   "for i = 1, 3 do same = same and a[i] == b[i] and c[i] == d[i] end\n"
					   "print(same)"),
			"true")
			<< change;
	}
}
