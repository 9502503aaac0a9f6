#include "SceneTestFixtures.h"

#include "kivo-sim/anim/KIVOEaseDriver.h"
#include "kivo-sim/scene/KIVOColor.h"

namespace {

class ColorTest : public SceneTest {};

} // namespace

TEST_F(ColorTest, TheFinalColorIsOwnTimesInheritedPlusAdded) {
	ASSERT_EQ(mContext.Run(
		"parent = KIVOColor.new() parent:setColor(0.5, 0.5, 0.5)\n"
		"child = KIVOColor.new() child:setColor(1, 0, 1, 0.5) child:setParent(parent)\n"
		),
		0);
	UpdateNodes();
	EXPECT_EQ(GlobalObject<KIVOColor>("parent")->GetFinalColor().a, 1.0f);
	const QXColorVec final = GlobalObject<KIVOColor>("child")->GetFinalColor();
	EXPECT_EQ(final.r, 0.5f);
	EXPECT_EQ(final.g, 0.0f);
	EXPECT_EQ(final.b, 0.5f);
	EXPECT_EQ(final.a, 0.5f);

	// added after the product, unclamped
	ASSERT_EQ(mContext.Run(
		"glow = KIVOColor.new() glow:setColor(0.75, 0, 0, 0)\n"
		"child:setAttrLink(KIVOColor.ADD_COLOR, glow, KIVOColor.COLOR_TRAIT)\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(GlobalObject<KIVOColor>("child")->GetFinalColor().r, 1.25f);

	// no parent: the own colour again at the next update
	ASSERT_EQ(mContext.Run("child:clearAttrLink(KIVOColor.ADD_COLOR) child:setParent(nil)"), 0);
	UpdateNodes();
	EXPECT_EQ(GlobalObject<KIVOColor>("child")->GetFinalColor().r, 1.0f);
	EXPECT_EQ(GlobalObject<KIVOColor>("child")->GetFinalColor().a, 0.5f);
}

TEST_F(ColorTest, OnlyAttributeOperationsClamp) {
	ASSERT_EQ(mContext.Run("c = KIVOColor.new() c:setColor(2, -1, 0.5, 1)"), 0);
	UpdateNodes();
	KIVOColor* color = GlobalObject<KIVOColor>("c");
	EXPECT_EQ(color->GetFinalColor().r, 2.0f);
	EXPECT_EQ(color->GetFinalColor().g, -1.0f);
	// a get hands out the stored value and then leaves it clamped
	EXPECT_EQ(Eval("print(c:getAttr(KIVOColor.ATTR_R_COL), c:getAttr(KIVOColor.ATTR_R_COL))"), "2\t1");

	// changes at once do not clamp; eased ones do
	ASSERT_EQ(mContext.Run("c:setColor(0.5, 0.5, 0.5, 1) c:moveColor(1, 0, 0, 0, 0)"), 0);
	EXPECT_EQ(color->GetColor().r, 1.5f);
	ASSERT_EQ(mContext.Run("c:setColor(0.5, 0.5, 0.5, 1) driver = c:moveColor(1, -1, 0, 0, 1)"), 0);
	for (int i = 0; i < 3; ++i) Step(0.5f);
	EXPECT_EQ(color->GetColor().r, 1.0f);
	EXPECT_EQ(color->GetColor().g, 0.0f);
	EXPECT_EQ(Eval("print(driver:isBusy())"), "false");

	// setColor without alpha gives alpha 1; seekColor at once assigns unclamped
	ASSERT_EQ(mContext.Run("c:setColor(0.2, 0.4, 0.6)"), 0);
	EXPECT_EQ(color->GetColor().a, 1.0f);
	ASSERT_EQ(mContext.Run("c:seekColor(3, 0, 0, 0, 0)"), 0);
	EXPECT_EQ(color->GetColor().r, 3.0f);
	EXPECT_EQ(color->GetColor().a, 0.0f);
	// the length is part of the signature: without it nothing happens
	ASSERT_EQ(mContext.Run("c:seekColor(1, 1, 1, 1)"), 0);
	EXPECT_EQ(color->GetColor().r, 3.0f);
}

TEST_F(ColorTest, EasedChangesLinkOnlyTheComponentsThatMove) {
	ASSERT_EQ(mContext.Run(
		"c = KIVOColor.new() c:setColor(0.25, 0.5, 0.75, 1)\n"
		"one = c:moveColor(0.1, 0, 0, 0, 2)\n"
		"none = c:seekColor(0.25, 0.5, 0.75, 1, 1)\n"),
		0);
	EXPECT_EQ(Eval("print(select('#', c:moveColor(0.1, 0, 0, 0, 0)), one:getClassName())"), "0\tKIVOEaseDriver");
	EXPECT_EQ(GlobalObject<KIVOEaseDriver>("one")->LinkCount(), 1u);
	// a seek to where it stands has no links and still runs its length
	EXPECT_EQ(GlobalObject<KIVOEaseDriver>("none")->LinkCount(), 0u);
	Step(0.5f);
	Step(0.5f);
	EXPECT_EQ(Eval("print(none:isBusy())"), "true");
	Step(0.5f);
	EXPECT_EQ(Eval("print(none:isBusy())"), "false");
}

TEST_F(ColorTest, AttributesAnswerOnlyTheirOwnIds) {
	KIVOColor color;
	KIVOAttrOp op;
	EXPECT_FALSE(color.HandleAttrOp(KIVOColor::KIVOColorAttr::Pack(KIVOColor::ADD_COLOR), op, KIVOAttrOp::OP_CHECK));
	EXPECT_FALSE(color.HandleAttrOp(KIVOColor::KIVOColorAttr::Pack(KIVOColor::INHERIT_COLOR), op, KIVOAttrOp::OP_GET));
	EXPECT_TRUE(color.HandleAttrOp(KIVOColor::KIVOColorAttr::Pack(KIVOColor::COLOR_TRAIT), op, KIVOAttrOp::OP_GET));
	EXPECT_EQ(op.GetFlags(), ATTR_FLAG_READ);
	EXPECT_EQ(op.GetValue<QXColorVec*>(nullptr)->r, 1.0f);
	EXPECT_FALSE(color.HandleAttrOp(KIVONode::PackAttrID<KIVOColor*>(0), op, KIVOAttrOp::OP_GET));
}

// Between binding a new driver (its links pin their nodes through it) and
// the action tree pinning it, a collection step must not take its userdata.
TEST_F(ColorTest, EasedMethodsReturnTheirDriverWhateverTheCollectorDoes) {
	EXPECT_EQ(Eval("collectgarbage('setpause', 1) collectgarbage('setstepmul', 100000)\n"
				   "local c, t, out = KIVOColor.new(), KIVOTransform.new(), {}\n"
				   "for i = 1, 3 do\n"
				   "  out[#out + 1] = c:moveColor(0.1, 0, 0, 0, 2) and 'c' or '-'\n"
				   "  out[#out + 1] = t:moveLoc(1, 0, 0, 2) and 't' or '-'\n"
				   "  out[#out + 1] = t:moveAttr(KIVOTransform.ATTR_X_LOC, 1, 2) and 'a' or '-'\n"
				   "  out[#out + 1] = t:seekAttr(KIVOTransform.ATTR_X_LOC, 5, 2) and 's' or '-'\n"
				   "end\n"
				   "print(table.concat(out))"),
		"ctasctasctas");
}
