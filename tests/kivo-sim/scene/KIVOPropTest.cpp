/*
 * Checks the script and C++ interface of KIVOProp without drawing: defaults, casts, bounds,
 * blending, index, visibility, links to other objects and serialization. Scripts run in mContext
 * and leave their objects in Lua globals, which Prop fetches by name, while Eval returns what a
 * script prints. Setters change the prop's own values at once, but world bounds, world location
 * and inherited visibility wait for UpdateNodes. The script's getBounds reports the model box,
 * whereas the C++ GetBounds reports the world box.
 */
#include "PropFixtures.h"
#include "SceneTestFixtures.h"

#include "kivo-core/KIVODeserializer.h"
#include "kivo-core/KIVOSerializer.h"
#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/decks/KIVODeckRemapper.h"
#include "kivo-sim/scene/KIVOProp.h"

#include <cfloat>
#include <string>

namespace {

// One table row: setup is appended to the creation of a new p, and printed is wrapped in
// print(...). Lua's print puts a tab between values, so two results are expected as "true\ttrue".
struct ScriptCase {
	const char* setup;    // run, then the node graph updates
	const char* printed;  // printed: r() rounds, j() joins
	const char* expected;
};

class PropTest : public SceneTest {
protected:
	// Scripts often rebind p to a new prop, so a pointer fetched earlier then refers to the old
	// one; fetch again after each rebinding.
	KIVOProp* Prop(const char* name) { return GlobalObject<KIVOProp>(name); }
};

// Compares exactly, without tolerance, which suits the whole numbers and FLT_MAX limits used here.
void ExpectBox(const QXBox& box, float xMin, float yMin, float zMin, float xMax, float yMax, float zMax) {
	EXPECT_EQ(box.min.x, xMin);
	EXPECT_EQ(box.min.y, yMin);
	EXPECT_EQ(box.min.z, zMin);
	EXPECT_EQ(box.max.x, xMax);
	EXPECT_EQ(box.max.y, yMax);
	EXPECT_EQ(box.max.z, zMax);
}

// What later classes are: a prop that is also an action.
class PropAction : public KIVOProp, public KIVOAction {
public:
	// Names only the two direct bases; casts to deeper ancestors such as KIVOColor have to be
	// found through them.
	PropAction() {
		BeginRTTI<PropAction>(this);
		ExtendRTTI<KIVOProp>(this);
		ExtendRTTI<KIVOAction>(this);
		EndRTTI();
	}
	const char* TypeName() const override { return "PropAction"; }
	// The script side comes from KIVOProp alone, here and in the two overrides below, so this
	// class adds no action constants or methods for Lua.
	void FillClassTable(KIVOLuaState& state) override { KIVOProp::FillClassTable(state); }
	void FillInterfaceTable(KIVOLuaState& state) override { KIVOProp::FillInterfaceTable(state); }
	KIVOLuaClass* GetLuaClass() override { return KIVOProp::GetLuaClass(); }
};

} // namespace

// Where constants are taken modulo 65536, only their low 16 bits are compared, because the packed
// value may carry more above them.
TEST_F(PropTest, ANewPropIsVisibleWithIndexOneAndNoPriorityOrBounds) {
	ASSERT_EQ(mContext.Run("p = KIVOProp.new()"), 0);
	// select('#', ...) counts returned values, so 0 means that the getter returned nothing at all,
	// which differs from returning nil.
	EXPECT_EQ(Eval("print(p:getIndex(), select('#', p:getPriority()), p:isVisible(),"
				   " select('#', p:getBounds()), select('#', p:getDims()), p:getClassName())"),
		"1\t0\ttrue\t0\t0\tKIVOProp");
	KIVOProp* prop = Prop("p");
	// All bits are set until setDeck is called, which then replaces the mask.
	EXPECT_EQ(prop->GetMask(), 0xFFFFFFFFu);
	EXPECT_EQ(prop->GetPriority(), KIVOProp::PRIORITY_UNSET);
	// Own and inherited visibility both start on; isVisible needs the two together.
	EXPECT_EQ(prop->GetFlags(), KIVOProp::FLAG_LOCAL_VISIBLE | KIVOProp::FLAG_VISIBLE);
	ExpectBox(prop->GetBounds(), 0, 0, 0, 0, 0, 0);

	// the class table has the transform's and the colour's constants too
	EXPECT_EQ(Eval("print(KIVOProp.ATTR_X_LOC == KIVOTransform.ATTR_X_LOC, KIVOProp.COLOR_TRAIT == KIVOColor.COLOR_TRAIT,"
				   " KIVOProp.ATTR_INDEX % 65536, KIVOProp.FRAME_TRAIT % 65536, KIVOProp.GL_ONE_MINUS_SRC_ALPHA,"
				   " KIVOProp.DEPTH_TEST_NOTEQUAL, KIVOProp.CULL_FRONT, KIVOProp.GL_FUNC_REVERSE_SUBTRACT)"),
		"true\ttrue\t0\t8\t5\t38\t30\t14");
}

TEST_F(PropTest, APropCastsToEachOfItsBasesAndSoDoesAFamilyBuiltOnIt) {
	KIVOProp* prop = new KIVOProp();
	// With several bases the sub-objects can lie at different addresses, so AsType must adjust the
	// pointer rather than reinterpret it. static_cast supplies the address to compare with.
	RTTIBase* base = prop;
	EXPECT_EQ(base->AsType<KIVOTransform>(), static_cast<KIVOTransform*>(prop));
	EXPECT_EQ(base->AsType<KIVOTransformBase>(), static_cast<KIVOTransformBase*>(prop));
	EXPECT_EQ(base->AsType<KIVOColor>(), static_cast<KIVOColor*>(prop));
	EXPECT_EQ(base->AsType<KIVORenderable>(), static_cast<KIVORenderable*>(prop));
	EXPECT_EQ(base->AsType<KIVONode>(), static_cast<KIVONode*>(prop));
	EXPECT_EQ(base->AsType<KIVOLuaObject>(), static_cast<KIVOLuaObject*>(prop));
	// The prop was never handed to a script, so the test deletes it itself.
	delete prop;

	// a prop that is also an action reaches every ancestor of both
	PropAction* derived = new PropAction();
	// Starts from the prop side, so reaching KIVOAction is a cast across to the sibling base, not
	// just up or down one line.
	base = static_cast<KIVOProp*>(derived);
	EXPECT_EQ(base->AsType<KIVOProp>(), static_cast<KIVOProp*>(derived));
	EXPECT_EQ(base->AsType<KIVOAction>(), static_cast<KIVOAction*>(derived));
	EXPECT_EQ(base->AsType<KIVORenderable>(), static_cast<KIVORenderable*>(derived));
	EXPECT_EQ(base->AsType<KIVOColor>(), static_cast<KIVOColor*>(derived));
	EXPECT_EQ(base->AsType<KIVOTransformBase>(), static_cast<KIVOTransformBase*>(derived));
	EXPECT_EQ(base->AsType<KIVOInstanceEventSource>(), static_cast<KIVOInstanceEventSource*>(derived));
	delete derived;
}

TEST_F(PropTest, BoundsOverrideReadsBackAsGivenWhileWorldBoundsAreBlessed) {
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() p:setLoc(10, 0, 0) p:setBounds(1, 1, 0, -1, -1, 0)"), 0);
	UpdateNodes();
	// The corners were given in reverse and come back unsorted, which also makes each dimension
	// negative: -1 - 1 = -2.
	EXPECT_EQ(Eval("print(r(p:getBounds()))"), "1 1 0 -1 -1 0");
	EXPECT_EQ(Eval("print(r(p:getDims()))"), "-2 -2 0");
	// The world box is sorted and moved: -1..1 around x 10 becomes 9..11.
	ExpectBox(Prop("p")->GetBounds(), 9, -1, 0, 11, 1, 0);
	EXPECT_EQ(Prop("p")->GetBoundsStatus(), KIVOProp::BOUNDS_OK);

	// five numbers switch the override off; the box stays for the next six
	ASSERT_EQ(mContext.Run("p:setBounds(0, 0, 0, 2, 2)"), 0);
	EXPECT_EQ(Eval("print(select('#', p:getBounds()))"), "0");
	ExpectBox(Prop("p")->GetBoundsOverride(), 1, 1, 0, -1, -1, 0);
	ASSERT_EQ(mContext.Run("p:setBounds(0, 0, 0, 2, 2, 2)"), 0);
	EXPECT_EQ(Eval("print(r(p:getBounds()))"), "0 0 0 2 2 2");
	// the update was scheduled by setBounds
	UpdateNodes();
	ExpectBox(Prop("p")->GetBounds(), 10, 0, 0, 12, 2, 2);

	// a box of one point files as empty
	ASSERT_EQ(mContext.Run("p:setBounds(1, 1, 1, 1, 1, 1)"), 0);
	UpdateNodes();
	EXPECT_EQ(Prop("p")->GetBoundsStatus(), KIVOProp::BOUNDS_EMPTY);
}

TEST_F(PropTest, EmptyBoundsStoreThePropsWorldLocation) {
	// no deck, grid or override: the world bounds are a point where the prop is
	ASSERT_EQ(mContext.Run("parent = KIVOTransform.new() parent:setLoc(1, 2, 3)\n"
						   "p = KIVOProp.new() p:setLoc(10, 20, 30) p:setParent(parent)"),
		0);
	UpdateNodes();
	// The parent only translates, so the locations add up: 1 + 10, 2 + 20, 3 + 30.
	ExpectBox(Prop("p")->GetBounds(), 11, 22, 33, 11, 22, 33);
	EXPECT_EQ(Prop("p")->GetBoundsStatus(), KIVOProp::BOUNDS_EMPTY);
	// Empty bounds contain no point, not even their own location, and a pad of 5 doesn't change
	// that.
	EXPECT_EQ(Eval("print(p:inside(11, 22, 33), p:inside(11, 22, 33, 5))"), "false\tfalse");
}

TEST_F(PropTest, BlendModeTakesAPresetOrTwoFactors) {
	struct Case {
		const char* call;
		uint32_t equation, source, dest;
	};
	// The second argument decides the reading: a number makes the pair two factors, anything else
	// leaves the first to be taken as a preset. A first argument that is missing or not a number
	// restores the default blend, as the first two rows show. In the later rows 14 is the value of
	// GL_FUNC_REVERSE_SUBTRACT, so a reset to QGL_FUNC_ADD is visible.
	const Case cases[] = {
		{"p:setBlendMode(KIVOProp.BLEND_ADD) p:setBlendMode()", QGL_FUNC_ADD, QGL_ONE, QGL_ONE_MINUS_SRC_ALPHA},
		{"p:setBlendMode('add')", QGL_FUNC_ADD, QGL_ONE, QGL_ONE_MINUS_SRC_ALPHA},
		{"p:setBlendMode(KIVOProp.BLEND_MULTIPLY)", QGL_FUNC_ADD, QGL_DST_COLOR, QGL_ZERO},
		{"p:setBlendMode(KIVOProp.BLEND_ADD, 'x')", QGL_FUNC_ADD, QGL_SRC_ALPHA, QGL_ONE},
		// two factors keep an equation set before
		{"p:setBlendEquation(KIVOProp.GL_FUNC_SUBTRACT) p:setBlendMode(KIVOProp.GL_SRC_ALPHA, KIVOProp.GL_ONE)",
			QGL_FUNC_SUBTRACT, QGL_SRC_ALPHA, QGL_ONE},
		// a preset resets it, an unknown one too while keeping the factors
		{"p:setBlendEquation(KIVOProp.GL_FUNC_SUBTRACT) p:setBlendMode(KIVOProp.BLEND_ADD)", QGL_FUNC_ADD, QGL_SRC_ALPHA,
			QGL_ONE},
		{"p:setBlendMode(KIVOProp.GL_ZERO, KIVOProp.GL_ONE) p:setBlendEquation(14) p:setBlendMode(99)", QGL_FUNC_ADD,
			QGL_ZERO, QGL_ONE},
		{"p:setBlendEquation(14) p:setBlendEquation('x')", QGL_FUNC_ADD, QGL_ONE, QGL_ONE_MINUS_SRC_ALPHA},
	};
	for (const Case& test : cases) {
		ASSERT_EQ(mContext.Run(std::string("p = KIVOProp.new() ") + test.call), 0) << test.call;
		// Fetched anew in each round, since the script has just replaced p.
		const KIVOBlendMode& mode = Prop("p")->GetPropBlendMode();
		EXPECT_EQ(mode.mEquation, test.equation) << test.call;
		EXPECT_EQ(mode.mSourceFactor, test.source) << test.call;
		EXPECT_EQ(mode.mDestFactor, test.dest) << test.call;
	}
}

TEST_F(PropTest, IndexAttributeTruncatesTowardZeroAndStopsAtZero) {
	struct Case {
		const char* call;
		uint32_t index;
	};
	// Both routes clamp instead of wrapping: negative numbers and NaN (0/0) give 0, and 1e12 stops
	// at the largest 32-bit value. Only a missing argument gives the default of 1.
	const Case cases[] = {
		{"p:setAttr(KIVOProp.ATTR_INDEX, 2.7)", 2},
		{"p:setAttr(KIVOProp.ATTR_INDEX, -3)", 0},
		{"p:setAttr(KIVOProp.ATTR_INDEX, 0/0)", 0},
		{"p:setIndex(1e12)", 0xFFFFFFFFu},
		{"p:setIndex(-1)", 0},
		{"p:setIndex()", 1},
	};
	for (const Case& test : cases) {
		ASSERT_EQ(mContext.Run(std::string("p = KIVOProp.new() ") + test.call), 0) << test.call;
		EXPECT_EQ(Prop("p")->GetIndex(), test.index) << test.call;
	}
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() p:setIndex(12)"), 0);
	EXPECT_EQ(Eval("print(p:getAttr(KIVOProp.ATTR_INDEX), p:getIndex())"), "12\t12");

	// what eased changes do: add, then convert the same way
	struct AddCase {
		uint32_t start;
		float added;
		uint32_t index;
	};
	// 5 + 2.5 = 7.5 truncates to 7, and 5 - 9 = -4 stops at 0. The last row needs more than float
	// precision: near 0x20000000 neighbouring floats are 64 apart, so a float sum would lose both
	// the 1 and the 2.
	const AddCase adds[] = {
		{5, 2.5f, 7},
		{5, -9.0f, 0},
		// the sum keeps the item bits under the flag bits
		{0x20000001u, 2.0f, 0x20000003u},
	};
	KIVOProp* prop = Prop("p");
	for (const AddCase& test : adds) {
		prop->SetIndex(test.start);
		KIVOAttrOp attrOp;
		attrOp.SetValue<float>(test.added);
		// The attribute ID has to be packed with the prop's class first; the result true says that
		// the prop handled it.
		EXPECT_TRUE(prop->HandleAttrOp(KIVOProp::KIVOPropAttr::Pack(KIVOProp::ATTR_INDEX), attrOp, KIVOAttrOp::OP_ADD));
		EXPECT_EQ(prop->GetIndex(), test.index) << test.start << " + " << test.added;
	}
}

TEST_F(PropTest, VisibilityIsOwnFlagAndInheritedFlag) {
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() p:setAttr(KIVOProp.ATTR_VISIBLE, 0)"), 0);
	UpdateNodes();
	// Writing 0 to ATTR_VISIBLE leaves no trace after the update: the inherited flag is on for a
	// prop without a parent.
	EXPECT_EQ(Eval("print(p:isVisible(), p:getAttr(KIVOProp.ATTR_VISIBLE))"), "true\t1");
	ASSERT_EQ(mContext.Run("p:setAttr(KIVOProp.ATTR_LOCAL_VISIBLE, 0)"), 0);
	// The own flag takes effect at once, with no update in between.
	EXPECT_EQ(Eval("print(p:isVisible(), p:getAttr(KIVOProp.ATTR_LOCAL_VISIBLE))"), "false\t0");
	ASSERT_EQ(mContext.Run("p:setVisible()"), 0);
	EXPECT_EQ(Eval("print(p:isVisible())"), "true");
	UpdateNodes();

	// a prop parent passes its visibility at the child's next update
	ASSERT_EQ(mContext.Run("child = KIVOProp.new() child:setParent(p) p:setVisible(false)"), 0);
	// The child still holds the inherited flag from before, so it lags behind its parent until the
	// update.
	EXPECT_EQ(Eval("print(p:isVisible(), child:isVisible())"), "false\ttrue");
	UpdateNodes();
	// Only the inherited flag went off. The child's own flag stays 1, which is why it reappears by
	// itself once the parent is shown again.
	EXPECT_EQ(Eval("print(child:isVisible(), child:getAttr(KIVOProp.ATTR_LOCAL_VISIBLE))"), "false\t1");
	ASSERT_EQ(mContext.Run("p:setVisible(true)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(child:isVisible())"), "true");

	// a plain transform passes its place, nothing else
	ASSERT_EQ(mContext.Run("t = KIVOTransform.new() t:setLoc(3, 4) other = KIVOProp.new() other:setParent(t)"
						   " other:setVisible(false) other:setVisible(true)"),
		0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(other:isVisible(), r(other:getWorldLoc()))"), "true\t3 4 0");
	// and nil takes every link away
	ASSERT_EQ(mContext.Run("child:setParent(nil) p:setVisible(false)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(child:isVisible())"), "true");
}

TEST_F(PropTest, ScriptMisuseChangesNothing) {
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() t = KIVOTransform.new()"), 0);
	// a method on something that is not a prop returns nothing
	EXPECT_EQ(Eval("print(select('#', p.getIndex(t)))"), "0");
	EXPECT_EQ(Eval("print(select('#', p.isVisible({})))"), "0");
	// objects of the wrong class count as nil
	ASSERT_EQ(mContext.Run("p:setScissorRect(t) p:setShader(t) p:setSkeleton(t)"), 0);
	// a prop may be its own UV transform without keeping itself alive (the
	// leak check at exit sees it otherwise)
	ASSERT_EQ(mContext.Run("p:setUVTransform(p)"), 0);
	// An argument that is no texture makes setTexture return nothing, not nil.
	EXPECT_EQ(Eval("print(select('#', p:setTexture({})), select('#', p:setTexture(nil)))"), "0\t0");
	// priorities: a number, saturated, or unset
	EXPECT_EQ(Eval("p:setPriority(7.9) print(p:getPriority())"), "7");
	// 1e20 doesn't fit and stops at the largest signed 32-bit value, while 7.9 above is truncated
	// to 7.
	EXPECT_EQ(Eval("p:setPriority(1e20) print(p:getPriority())"), "2147483647");
	EXPECT_EQ(Eval("p:setPriority('x') print(select('#', p:getPriority()))"), "0");
	// flags with their defaults
	ASSERT_EQ(mContext.Run("p:setBillboard(true) p:setExpandForSort(true)"), 0);
	EXPECT_EQ(Prop("p")->GetFlags() & (KIVOProp::FLAG_BILLBOARD | KIVOProp::FLAG_EXPAND_FOR_SORT),
		KIVOProp::FLAG_BILLBOARD | KIVOProp::FLAG_EXPAND_FOR_SORT);
	// Both flags default to false, and the number 1 is not taken as a boolean, so it gives the
	// default as well. setGridScale with one number leaves y at 1.
	ASSERT_EQ(mContext.Run("p:setBillboard() p:setExpandForSort(1) p:setGridScale(2)"), 0);
	EXPECT_EQ(Prop("p")->GetFlags() & (KIVOProp::FLAG_BILLBOARD | KIVOProp::FLAG_EXPAND_FOR_SORT), 0u);
	EXPECT_EQ(Prop("p")->GetGridScale().x, 2.0f);
	EXPECT_EQ(Prop("p")->GetGridScale().y, 1.0f);
}

// The order of choice is override, then grid, then deck item. Grid cells are 10 units wide and
// high, so 4 x 3 cells give a 40 x 30 box.
TEST_F(PropTest, ModelBoundsComeFromTheOverrideTheGridOrTheDeckItem) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-1, -1, 1, 1);
	deck->AddItem(0, 0, 2, 3);
	AddGrid("grid", 4, 3);
	AddGrid("wrapping", 4, 3)->SetRepeat(KIVOGrid::REPEAT_Y);
	// In 0x40000002 the low bits choose item 2 and the high bit flips y, turning 0..3 into -3..0.
	// In the last row even a pad of -100 can't shrink bounds that cover everything.
	const ScriptCase cases[] = {
		{"p:setDeck(deck)", "r(p:getBounds())", "-1 -1 0 1 1 0"},
		{"p:setDeck(deck) p:setIndex(2)", "r(p:getBounds())", "0 0 0 2 3 0"},
		{"p:setDeck(deck) p:setIndex(2)", "r(p:getDims())", "2 3 0"},
		// a y flip mirrors the item
		{"p:setDeck(deck) p:setIndex(0x40000002)", "r(p:getBounds())", "0 -3 0 2 0 0"},
		// a grid wins over the deck, even without one
		{"p:setDeck(deck) p:setGrid(grid)", "r(p:getBounds())", "0 0 0 40 30 0"},
		{"p:setGrid(grid)", "r(p:getBounds())", "0 0 0 40 30 0"},
		{"p:setGrid(grid) p:setBounds(0, 0, 0, 1, 1, 1)", "r(p:getBounds())", "0 0 0 1 1 1"},
		// a repeating grid covers everything
		{"p:setGrid(wrapping)", "select('#', p:getBounds())", "0"},
		{"p:setGrid(wrapping) p:setLoc(5, 5)", "p:inside(1e30, -1e30, 7), p:inside(0, 0, 0, -100)", "true\ttrue"},
	};
	// Each row gets a new prop, so settings don't carry over; the deck and the grids are shared
	// and must stay unchanged.
	for (const ScriptCase& test : cases) {
		ASSERT_EQ(mContext.Run(std::string("p = KIVOProp.new() ") + test.setup), 0) << test.setup;
		UpdateNodes();
		EXPECT_EQ(Eval(std::string("print(") + test.printed + ")"), test.expected) << test.setup;
	}

	// global props keep the largest finite box as world bounds
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() p:setGrid(wrapping) p:setLoc(5, 5)"), 0);
	UpdateNodes();
	EXPECT_EQ(Prop("p")->GetBoundsStatus(), KIVOProp::BOUNDS_GLOBAL);
	// The location (5, 5) doesn't shift this box, unlike an ordinary one.
	ExpectBox(Prop("p")->GetBounds(), -FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
}

TEST_F(PropTest, InsideTestsTheWorldPointAgainstThePaddedBox) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-1, -1, 1, 1);
	// The scale stretches only x: -1..1 times 2, moved by 10, is 8..12.
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() p:setDeck(deck) p:setLoc(10, 0) p:setScl(2, 1)"), 0);
	UpdateNodes();
	struct Case {
		const char* args;
		bool inside;
	};
	// model x -1..1 is world x 8..12
	const Case cases[] = {
		{"10, 0, 0", true},
		{"12, 1, 0", true},
		{"12.01, 0, 0", false},
		{"10, 0, 0.01", false},
		{"10, 2, 0, 1", true},
		{"10, 2.01, 0, 1", false},
		{"10, 0, -1, 1", true},
		// a pad of -3 turns -1..1 into 2..-2, tested as -2..2
		{"10, 1.5, 0, -3", true},
		{"10, 2.5, 0, -3", false},
		{"", false},
	};
	// The faces count as inside: the corner (12, 1, 0) passes and x 12.01 fails. The box is flat
	// in z, so z 0.01 is already outside without a pad. A pad of 1 widens y to -2..2, which admits
	// 2 but not 2.01. A call without arguments answers false.
	for (const Case& test : cases) {
		EXPECT_EQ(Eval(std::string("print(p:inside(") + test.args + "))"), test.inside ? "true" : "false") << test.args;
	}
}

TEST_F(PropTest, DeckGridAndRemapperSetters) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-1, -1, 1, 1);
	deck->SetContentMask(6);
	KIVOGrid* grid = AddGrid("grid", 2, 2);
	NewGlobalObject<KIVODeckRemapper>("remapper");
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() p:setDeck(deck) p:setGrid(grid) p:setGrid(nil) p:setGrid(deck)"), 0);
	KIVOProp* prop = Prop("p");
	// The mask is copied from the deck's content mask when the deck is set.
	EXPECT_EQ(prop->GetMask(), 6u);
	// Unlike setDeck, setGrid ignores nil and objects of another class, so the first grid survives
	// both calls.
	EXPECT_EQ(prop->GetGrid(), grid);
	EXPECT_EQ(Eval("print(p:getGrid() == grid)"), "true");

	// nil or another class takes the deck and the mask away
	ASSERT_EQ(mContext.Run("p:setDeck(nil)"), 0);
	// Without a deck the mask is 0, not the all-ones value of a new prop.
	EXPECT_EQ(prop->GetMask(), 0u);
	EXPECT_EQ(prop->GetDeck(), nullptr);
	ASSERT_EQ(mContext.Run("p:setDeck(deck) p:setDeck(grid)"), 0);
	EXPECT_EQ(prop->GetDeck(), nullptr);

	// the prop updates after its remapper
	ASSERT_EQ(mContext.Run("p:setRemapper(remapper)"), 0);
	UpdateNodes();
	ASSERT_EQ(mContext.Run("p:setLoc(4, 0) remapper:scheduleUpdate()"), 0);
	// Prop and remapper are both due now, and a single update must still bring the prop to its new
	// place.
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(p:getWorldLoc()))"), "4 0 0");
	ASSERT_EQ(mContext.Run("p:setRemapper(nil)"), 0);
	EXPECT_EQ(prop->GetRemapper(), nullptr);
}

TEST_F(PropTest, APropIsRefiledWhenAnEntryOfItsRemapperChanges) {
	// item 1 sits at the origin, item 2 far off at x 100..102
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	// The boxes lie far apart, so a query at x 0 or x 101 can hit only one of them and tells which
	// item the partition filed the prop under.
	deck->AddItem(-1, -1, 1, 1);
	deck->AddItem(100, -1, 102, 1);
	ASSERT_EQ(mContext.Run("remapper = KIVODeckRemapper.new() remapper:reserve(2)\n"
						   "p = KIVOProp.new() p:setDeck(deck) p:setRemapper(remapper)\n"
						   "partition = KIVOPartition.new() partition:insertProp(p)\n"
						   "function found(x) return select('#', partition:propListForPoint(x, 0, 0)) end\n"),
		0);
	// Entry 1 still maps to itself here, so the prop, at index 1, is filed under the first item.
	UpdateNodes();
	EXPECT_EQ(Eval("print(found(0), found(101))"), "1\t0");

	// the entry alone changes: the prop follows it into the partition
	ASSERT_EQ(mContext.Run("remapper:setAttr(1, 2)"), 0);
	// Nothing has touched the prop itself; the change has to reach it through its link to the
	// remapper, then renew its bounds and its place in the partition.
	UpdateNodes();
	EXPECT_EQ(Eval("print(r(p:getBounds()))"), "100 -1 0 102 1 0");
	EXPECT_EQ(Eval("print(found(0), found(101))"), "0\t1");
}

TEST_F(PropTest, DeckAndGridTravelThroughTheSerializer) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	KIVOGrid* grid = AddGrid("grid", 2, 2);
	ASSERT_EQ(mContext.Run("p = KIVOProp.new() p:setDeck(deck) p:setGrid(grid) p:setIndex(3)"), 0);
	KIVOSerializer* serializer = NewGlobalObject<KIVOSerializer>("serializer");
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	// WriteToSerializer fills this table, which must be on top of the stack when it is called.
	lua_newtable(state);
	Prop("p")->WriteToSerializer(state, *serializer);
	state.PushField(-1, "mDeck");
	// Asking for the deck's ID again must give the one already written, which shows that the field
	// holds a reference to this very object.
	EXPECT_EQ(KIVODeserializer::ReadMemberID(state, -1), serializer->AffirmMemberID(deck));
	// Takes the field off again, so that -1 means the table for the next lookup.
	state.Drop(1);
	state.PushField(-1, "mGrid");
	EXPECT_EQ(KIVODeserializer::ReadMemberID(state, -1), serializer->AffirmMemberID(grid));
	state.Drop(1);
}
