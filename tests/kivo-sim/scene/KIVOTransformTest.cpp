#include "SceneTestFixtures.h"

#include "kivo-sim/scene/KIVOTransform.h"
#include "qx-util/QXQuaternion.h"

#include <string>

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
