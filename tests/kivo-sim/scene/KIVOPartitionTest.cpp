#include "kivo-sim/scene/SceneTestFixtures.h"

#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/scene/PropFixtures.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/scene/KIVOPartition.h"
#include "kivo-sim/scene/KIVOPartitionResultBuffer.h"
#include "kivo-sim/scene/KIVOPartitionResultMgr.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "qx-util/maths/QXFrustum.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A prop whose bounds cover all space, as a repeating grid's do.
class GlobalProp : public KIVOProp {
public:
	GlobalProp() { SimpleRTTI<KIVOProp>(this); }
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<GlobalProp>::Get(); }
	const char* TypeName() const override { return "GlobalProp"; }
	uint32_t ComputeModelBounds(QXBox&) override { return BOUNDS_GLOBAL; }
};

class KIVOPartitionTest : public SceneTest {
protected:
	KIVOPartitionTest() {
		// box(name, xMin, yMin, zMin, xMax, yMax, zMax): a prop of those
		// bounds in the partition p; names(...) the props' names in order
		mContext.Run("p = KIVOPartition.new()\n"
					 "names = {}\n"
					 "function box(name, ...)\n"
					 "  local prop = KIVOProp.new()\n"
					 "  prop:setBounds(...)\n"
					 "  p:insertProp(prop)\n"
					 "  names[prop] = name\n"
					 "  _G[name] = prop\n"
					 "  return prop\n"
					 "end\n"
					 "function set(...)\n"
					 "  local out = {}\n"
					 "  for i = 1, select('#', ...) do out[i] = names[select(i, ...)] end\n"
					 "  table.sort(out)\n"
					 "  return table.concat(out, ',')\n"
					 "end\n"
					 "function list(...)\n"
					 "  local out = {}\n"
					 "  for i = 1, select('#', ...) do out[i] = names[select(i, ...)] or tostring(select(i, ...)) end\n"
					 "  return table.concat(out, ',')\n"
					 "end\n");
	}

	KIVOPartition* Partition() { return GlobalObject<KIVOPartition>("p"); }
	// The prop a, then a prop whose script deck's bounds call the global hook
	// once, found in this order at the origin.
	void FileAAndAScriptedProp() {
		ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 64, 4, 4) box('a', -10, -10, 0, 10, 10, 0)\n"
							   "deck = KIVOScriptDeck.new()\n"
							   "deck:setRectCallback(function() local h = hook hook = nil if h then h() end return -4, -4, 4, 4 end)\n"
							   "scripted = KIVOProp.new() scripted:setDeck(deck) p:insertProp(scripted) names[scripted] = 'scripted'\n"),
			0);
		UpdateNodes();
		ASSERT_EQ(Eval("print(list(p:propListForPoint(0, 0, 0)))"), "a,scripted");
	}
	KIVOProp* Prop(const char* name) { return GlobalObject<KIVOProp>(name); }
	// A view of the square from -50 to 50: grids in it expand for sorting.
	void ViewTheSquareAround0() {
		KIVOGfxDevice* device = KIVOGfxDevice::Get();
		QXMetaMatrix4x4<float> projection;
		projection.Scale(1.0f / 50.0f, 1.0f / 50.0f, 1);
		device->SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, projection);
		device->RefreshViewVolume();
	}

	// Where the partition filed the prop: "level N", "biggies", "globals", "empties".
	std::string PlaceOf(const char* name) {
		KIVOPartition* partition = Partition();
		KIVOProp* prop = Prop(name);
		if (partition->IsInGlobals(*prop)) return "globals";
		if (partition->IsInEmpties(*prop)) return "empties";
		if (partition->IsInBiggies(*prop)) return "biggies";
		for (uint32_t i = 0; i < partition->GetTotalLevels(); ++i) {
			if (prop->GetLevel() == &partition->GetLevel(i)) return "level " + std::to_string(i + 1);
		}
		return "nowhere";
	}
};

} // namespace

TEST_F(KIVOPartitionTest, PropsGoToTheSmallestLevelThatHoldsThem) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(3)\n"
						   "p:setLevel(1, 64, 8, 8)\n"
						   "p:setLevel(2, 256, 4, 4)\n"
						   "p:setLevel(3, 64, 8, 8)\n"
						   "box('w50', 0, 0, 0, 50, 10, 0)\n"
						   "box('w64', 100, 0, 0, 164, 10, 0)\n"
						   "box('h65', 0, 0, 0, 10, 65, 0)\n"
						   "box('w300', -150, 0, 0, 150, 10, 0)\n"
						   "box('line', 0, 5, 0, 40, 5, 0)\n"),
		0);
	EXPECT_EQ(PlaceOf("w50"), "empties") << "filed only by the first update";
	UpdateNodes();
	struct Case {
		const char* name;
		const char* place;
	} cases[] = {
		{"w50", "level 1"},
		{"w64", "level 1"},
		{"h65", "level 2"},
		{"w300", "biggies"},
		// a horizontal line has extent in the plane XY
		{"line", "level 1"},
	};
	for (const Case& c : cases) EXPECT_EQ(PlaceOf(c.name), c.place) << c.name;

	// without levels everything with real bounds is a biggie, and still found
	ASSERT_EQ(mContext.Run("p:reserveLevels(0)"), 0);
	EXPECT_EQ(PlaceOf("w50"), "empties");
	UpdateNodes();
	EXPECT_EQ(PlaceOf("w50"), "biggies");
	EXPECT_EQ(Eval("print(set(p:propListForPoint(25, 5, 0)))"), "line,w300,w50");
}

TEST_F(KIVOPartitionTest, PropsWithoutExtentInThePlaneAreFoundByNothing) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 64, 4, 4)\n"
						   "box('point', 5, 5, 0, 5, 5, 0)\n"
						   "box('zOnly', 5, 5, 0, 5, 5, 10)\n"
						   "box('nan', 0/0, 0, 0, 5, 5, 0)\n"
						   "KIVOProp.new()\n"),
		0);
	UpdateNodes();
	for (const char* name : {"point", "zOnly", "nan"}) EXPECT_EQ(PlaceOf(name), "empties") << name;
	EXPECT_EQ(Eval("print(p:propForPoint(5, 5, 0), list(p:propListForRect(-100, -100, 100, 100)))"), "nil\t");
	EXPECT_EQ(Eval("print(select('#', p:propForRay(5, 5, -10, 0, 0, 1)))"), "0");
}

TEST_F(KIVOPartitionTest, GlobalPropsAreFoundByEveryQueryTheirMaskAdmits) {
	KIVOLuaFactoryClass<GlobalProp>::Get()->FinishRegistration();
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 10, 4, 4)\n"
						   "everywhere = GlobalProp.new() p:insertProp(everywhere) names[everywhere] = 'everywhere'\n"
						   "box('small', 0, 0, 0, 1, 1, 0)\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(PlaceOf("everywhere"), "globals");
	EXPECT_EQ(Eval("print(list(p:propListForPoint(500, -700, 3)))"), "everywhere");
	EXPECT_EQ(Eval("print(list(p:propListForRect(0, 0, 1, 1)))"), "small,everywhere");
	EXPECT_EQ(Eval("print(list(p:propListForRect(1000, 1000, 1001, 1001)))"), "everywhere");

	KIVOPartitionResultBuffer& buffer = KIVOPartitionResultMgr::Get()->GetBuffer();
	QXFrustum volume;
	QXMetaMatrix4x4<float> farAway;
	farAway.Translate(5000, 5000, 0);
	volume.Init(farAway);
	EXPECT_EQ(Partition()->GatherByFrustum(buffer, nullptr, volume, 0xFFFFFFFF), 1u);
	// a mask sharing no bit with the prop's rejects it; a mask of 0 takes all
	Prop("everywhere")->SetMask(4);
	EXPECT_EQ(Partition()->GatherByFrustum(buffer, nullptr, volume, 3), 0u);
	EXPECT_EQ(Partition()->GatherByFrustum(buffer, nullptr, volume, 0), 1u);
	EXPECT_EQ(Partition()->GatherByFrustum(buffer, Prop("everywhere"), volume, 0), 0u);
}

// Results are pushed in one run: a prop no script has seen yet is bound in
// the middle of it, and comes back as the same userdata afterwards.
TEST_F(KIVOPartitionTest, PushedResultsBindPropsNoScriptHasSeen) {
	ASSERT_EQ(mContext.Run("box('first', 0, 0, 0, 1, 1, 0) box('last', 0, 0, 0, 1, 1, 0)"), 0);
	KIVOProp* unseen = new KIVOProp();
	KIVOPartitionResultBuffer buffer;
	for (KIVOProp* prop : {Prop("first"), unseen, Prop("last")}) {
		buffer.AddResult(KIVOPartitionFill::WHOLE, prop, 0, KIVOProp::NO_SUBPRIM_ID, 0, QXMetaVec3D<float>(0, 0, 0), QXBox());
	}
	buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	for (const char* name : {"once", "again"}) {
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		const int top = state.TopIndex();
		ASSERT_TRUE(buffer.PushProps(state));
		// the props on top, whatever lies below them
		lua_createtable(state, 3, 0);
		for (int i = 1; i <= 3; ++i) {
			lua_pushvalue(state, -5 + i);
			lua_rawseti(state, -2, i);
		}
		lua_setglobal(state, name);
		state.RestoreTop(top);
	}
	EXPECT_EQ(Eval("print(names[once[1]], once[2]:getClassName(), names[once[3]], once[2] == again[2], once[1] == again[1])"),
		"first\tKIVOProp\tlast\ttrue\ttrue");
}

TEST_F(KIVOPartitionTest, PointQueriesReachPropsOfNeighbouringCells) {
	// cells of 10: each prop's centre lies in its own cell; all touch (10, 10)
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 10, 8, 8)\n"
						   "box('lowerLeft', 4, 4, 0, 10, 10, 0)\n"
						   "box('lowerRight', 10, 6, 0, 14, 10, 0)\n"
						   "box('upperLeft', 6, 10, 0, 10, 16, 0)\n"
						   "box('upperRight', 10, 10, 0, 18, 18, 0)\n"
						   "box('apart', 30, 30, 0, 31, 31, 0)\n"),
		0);
	UpdateNodes();
	// the cells in the order visited: the point's own, the next column, then the row below
	EXPECT_EQ(Eval("print(list(p:propListForPoint(10, 10, 0)))"), "upperLeft,upperRight,lowerLeft,lowerRight");
	EXPECT_EQ(Eval("print(list(p:propListForPoint(12, 12, 0)))"), "upperRight");
	EXPECT_EQ(Eval("print(list(p:propListForPoint(25, 25, 0)))"), "");
	// far away, the wrapped cells are visited; bounds still decide
	EXPECT_EQ(Eval("print(list(p:propListForPoint(90, 90, 0)))"), "");

	// a level one cell wide and high visits its one cell
	ASSERT_EQ(mContext.Run("p:setLevel(1, 100, 1, 1)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(list(p:propListForPoint(30.5, 30.5, 0)))"), "apart");
}

TEST_F(KIVOPartitionTest, PlaneYZFilesAndQueriesWithZAsColumnAndYAsRow) {
	// a pole along z: only the y-z plane gives it extent
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 10, 4, 4)\n"
						   "box('pole', 0, 25, 1, 0, 25, 9)\n"
						   "p:setPlane(KIVOPartition.PLANE_YZ)\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(PlaceOf("pole"), "level 1");
	for (const char* query : {"p:propListForPoint(0, 25, 2)", "p:propListForPoint(0, 25, 8.5)"}) {
		EXPECT_EQ(Eval(std::string("print(list(") + query + "))"), "pole") << query;
	}
	KIVOPartitionResultBuffer& buffer = KIVOPartitionResultMgr::Get()->GetBuffer();
	QXBox box;
	box.min.Init(-1, 24, 8);
	box.max.Init(1, 26, 8.5f);
	EXPECT_EQ(Partition()->GatherByBox(buffer, nullptr, box, 0), 1u);
	box.min.Init(-1, 24, 9.5f);
	box.max.Init(1, 26, 12);
	EXPECT_EQ(Partition()->GatherByBox(buffer, nullptr, box, 0), 0u);

	// numbers naming no plane change nothing; nor does the current plane
	for (const char* call : {"p:setPlane(7)", "p:setPlane(-1)", "p:setPlane(3)", "p:setPlane(0/0)", "p:setPlane(KIVOPartition.PLANE_YZ)"}) {
		ASSERT_EQ(mContext.Run(call), 0);
		EXPECT_EQ(Partition()->GetPlane(), static_cast<uint32_t>(KIVOPartition::PLANE_YZ)) << call;
		EXPECT_EQ(PlaceOf("pole"), "level 1") << call;
	}
	// on XY it has no extent
	ASSERT_EQ(mContext.Run("p:setPlane(KIVOPartition.PLANE_XY)"), 0);
	EXPECT_EQ(PlaceOf("pole"), "empties");
	UpdateNodes();
	EXPECT_EQ(PlaceOf("pole"), "empties");
}

TEST_F(KIVOPartitionTest, RaysFindWhatTheyEnterNearestFirstAndZeroDirectionsNothing) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 10, 4, 4)\n"
						   "box('far', 0, 0, 20, 4, 4, 24)\n"
						   "box('near', 0, 0, 5, 4, 4, 6)\n"
						   "box('aside', 50, 0, 5, 54, 4, 6)\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(list(p:propListForRay(1, 1, 0, 0, 0, 2)))"), "near,far");
	EXPECT_EQ(Eval("print(list(p:propListForRay(1, 1, 0, 0, 0, 2, KIVOLayer.SORT_NONE)))"), "far,near");
	// the pick is the prop the ray enters farthest along
	EXPECT_EQ(Eval("print(list(p:propForRay(1, 1, 0, 0, 0, 1)))"), "far");
	EXPECT_EQ(Eval("print(select('#', p:propForRay(1, 1, 5.5, 0, 0, 0)))"), "0");
	EXPECT_EQ(Eval("print(select('#', p:propListForRay(1, 1, 5.5)))"), "0");
}

TEST_F(KIVOPartitionTest, PrioritiesComeFromTheCounterUnlessSet) {
	ASSERT_EQ(mContext.Run("a = KIVOProp.new() b = KIVOProp.new() c = KIVOProp.new() c:setPriority(7)\n"
						   "p:insertProp(a) p:insertProp(c) p:insertProp(b)\n"
						   "q = KIVOPartition.new() q:insertProp(a)\n"
						   "d = KIVOProp.new() q:insertProp(d)\n"),
		0);
	// a prop moved to another partition keeps its priority
	EXPECT_EQ(Eval("print(a:getPriority(), b:getPriority(), c:getPriority(), d:getPriority())"), "0\t1\t7\t0");
	ASSERT_EQ(mContext.Run("a:setPriority() c:setPriority()"), 0);
	EXPECT_EQ(Eval("print(a:getPriority(), c:getPriority())"), "1\t2");
}

TEST_F(KIVOPartitionTest, InsertingElsewhereMovesTheProp) {
	ASSERT_EQ(mContext.Run("box('moved', 0, 0, 0, 2, 2, 0)\n"
						   "q = KIVOPartition.new()\n"),
		0);
	UpdateNodes();
	ASSERT_EQ(Eval("print(list(p:propListForPoint(1, 1, 0)))"), "moved");
	ASSERT_EQ(mContext.Run("q:insertProp(moved)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(list(p:propListForPoint(1, 1, 0)), list(q:propListForPoint(1, 1, 0)))"), "\tmoved");
	EXPECT_EQ(Prop("moved")->GetPartition(), GlobalObject<KIVOPartition>("q"));
	// removal from a partition that does not hold it changes nothing
	ASSERT_EQ(mContext.Run("p:removeProp(moved)"), 0);
	EXPECT_EQ(Prop("moved")->GetPartition(), GlobalObject<KIVOPartition>("q"));
}

TEST_F(KIVOPartitionTest, RectQueriesTakeTheirCornersInEitherOrder) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 10, 4, 4)\n"
						   "box('a', 0, 0, 0, 2, 2, 0) box('b', 30, 0, 0, 32, 2, 0) box('c', 100, 100, 0, 101, 101, 0)\n"),
		0);
	UpdateNodes();
	// rows from the widened rect's first, wrapped: b's cell (3, 0) comes before a's (0, 0)
	EXPECT_EQ(Eval("print(list(p:propListForRect(-1, -1, 31, 3)))"), "b,a");
	EXPECT_EQ(Eval("print(list(p:propListForRect(31, 3, -1, -1)))"), "b,a");
	// a rect wider than the wrapped grid visits each cell once
	EXPECT_EQ(Eval("print(list(p:propListForRect(-1000, -1000, 1000, 1000)))"), "b,a,c");
}

TEST_F(KIVOPartitionTest, LevelNumbersOutOfRangeChangeNothing) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(2) p:setLevel(1, 10, 4, 4)\n"
						   "box('small', 0, 0, 0, 2, 2, 0)\n"),
		0);
	UpdateNodes();
	ASSERT_EQ(PlaceOf("small"), "level 1");
	for (const char* call : {"p:setLevel(3, 10, 4, 4)", "p:setLevel(0, 10, 4, 4)", "p:setLevel(-1, 10, 4, 4)", "p:setLevel(1e12, 10, 4, 4)",
		 "p:reserveLevels(1e12)", "p:reserveLevels(65536)"}) {
		ASSERT_EQ(mContext.Run(call), 0) << call;
		EXPECT_EQ(PlaceOf("small"), "level 1") << call;
	}
}

TEST_F(KIVOPartitionTest, DegenerateLevelsAreNeverChosenNorVisited) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(1)\n"
						   "box('small', 0, 0, 0, 2, 2, 0)\n"),
		0);
	const char* degenerate[] = {
		"p:setLevel(1, 10)",
		"p:setLevel(1, 10, 4, 0)",
		"p:setLevel(1, 10, 0, 4)",
		"p:setLevel(1, 0, 4, 4)",
		"p:setLevel(1, -10, 4, 4)",
		"p:setLevel(1, 0/0, 4, 4)",
		"p:setLevel(1, 10, 100000, 100000)",
		"p:setLevel(1, 10, 4294967295, 2)",
	};
	for (const char* call : degenerate) {
		ASSERT_EQ(mContext.Run(call), 0) << call;
		UpdateNodes();
		EXPECT_EQ(PlaceOf("small"), "biggies") << call;
		EXPECT_EQ(Eval("print(list(p:propListForPoint(1, 1, 0)), list(p:propListForRect(0, 0, 1, 1)))"), "small\tsmall") << call;
	}
	ASSERT_EQ(mContext.Run("p:setLevel(1, 10, 1, 1)"), 0);
	UpdateNodes();
	EXPECT_EQ(PlaceOf("small"), "level 1");
}

TEST_F(KIVOPartitionTest, AQueryWithMoreResultsThanTheStackTakesRaises) {
	ASSERT_EQ(mContext.Run("for i = 1, 9000 do local prop = KIVOProp.new() prop:setBounds(0, 0, 0, 1, 1, 0) p:insertProp(prop) last = prop end"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(pcall(p.propListForRect, p, 0, 0, 1, 1))"), "false\ttoo many results to push (9000)");
	EXPECT_EQ(Eval("print(pcall(function() return select('#', p:propListForPoint(0.5, 0.5, 0)) end))"),
		"false\ttest:1: too many results to push (9000)");
	// picking takes one, the best by priority: the raise left no lean
	// records behind for the pick to sort by
	ASSERT_EQ(mContext.Run("last:setPriority(100000)"), 0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(p:propForPoint(0.5, 0.5, 0) == last)"), "true");
}

TEST_F(KIVOPartitionTest, ClearingFreesPropsItHeldLast) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 10, 4, 4)\n"
						   "do\n"
						   "  for i = 1, 3 do local prop = KIVOProp.new() prop:setBounds(0, 0, 0, i, i, 0) p:insertProp(prop) end\n"
						   "  local global = GlobalProp and GlobalProp.new() or KIVOProp.new() p:insertProp(global)\n"
						   "end\n"
						   "collectgarbage() collectgarbage()\n"),
		0);
	UpdateNodes();
	EXPECT_EQ(Eval("print(select('#', p:propListForPoint(0.5, 0.5, 0)))"), "3");
	ASSERT_EQ(mContext.Run("p:clear() collectgarbage() collectgarbage()"), 0);
	EXPECT_EQ(Eval("print(select('#', p:propListForPoint(0.5, 0.5, 0)))"), "0");
	UpdateNodes();
	// a partition collected while it holds props lets them go too
	ASSERT_EQ(mContext.Run("box('kept', 0, 0, 0, 1, 1, 0) p = nil kept = nil collectgarbage() collectgarbage()"), 0);
	UpdateNodes();
}

TEST_F(KIVOPartitionTest, ExpandedGridsGiveARecordPerVisibleNonEmptyCell) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
	KIVOGrid* grid = AddGrid("grid", 3, 2);
	grid->SetTile(1, 0, 0);
	grid->SetTile(2, 1, 1 | KIVOGridSpace::TILE_HIDE);
	// a view of world x -5 .. 35, y -10 .. 30: the whole grid of 3 x 2 cells
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	QXMetaMatrix4x4<float> view;
	view.Translate(-15, -10, 0);
	QXMetaMatrix4x4<float> projection;
	projection.Scale(1.0f / 20.0f, 1.0f / 20.0f, 1);
	device->SetVertexTransform(KIVOGfxDevice::VIEW_TRANSFORM, view);
	device->SetVertexTransform(KIVOGfxDevice::PROJ_TRANSFORM, projection);
	device->RefreshViewVolume();

	ASSERT_EQ(mContext.Run("tiles = KIVOProp.new() tiles:setDeck(deck) tiles:setGrid(grid) tiles:setPriority(4)\n"
						   "tiles:setExpandForSort(true) p:insertProp(tiles)\n"),
		0);
	UpdateNodes();
	KIVOPartitionResultBuffer& buffer = KIVOPartitionResultMgr::Get()->GetBuffer();
	QXBox everywhere;
	everywhere.min.Init(-100, -100, -100);
	everywhere.max.Init(100, 100, 100);
	// the cell holding 0 and the hidden one add nothing
	ASSERT_EQ(Partition()->GatherByBox(buffer, nullptr, everywhere, 0), 4u);
	buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	const struct {
		uint32_t address;
		float x;
		float y;
	} expected[] = {{0, 5, 5}, {2, 25, 5}, {3, 5, 15}, {4, 15, 15}};
	for (uint32_t i = 0; i < 4; ++i) {
		const KIVOPartitionResult* result = buffer.GetResultUnsafe(i);
		EXPECT_EQ(result->mProp, Prop("tiles"));
		EXPECT_EQ(result->mSubPrimID, expected[i].address);
		EXPECT_EQ(result->mPriority, 4);
		EXPECT_EQ(result->mLoc.x, expected[i].x);
		EXPECT_EQ(result->mLoc.y, expected[i].y);
		// the item's bounds at the cell's centre
		EXPECT_EQ(result->mBounds.min.x, expected[i].x - 0.5f);
		EXPECT_EQ(result->mBounds.max.y, expected[i].y + 0.5f);
	}

	ASSERT_EQ(mContext.Run("tiles:setExpandForSort(false)"), 0);
	ASSERT_EQ(Partition()->GatherByBox(buffer, nullptr, everywhere, 0), 1u);
	buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	EXPECT_EQ(buffer.GetResultUnsafe(0)->mSubPrimID, 0xFFFFFFFFu);
	EXPECT_EQ(buffer.GetResultUnsafe(0)->mBounds.max.x, 30.0f);
}

// Before any layer has drawn there is no view, so no cell is in one: the
// same answer every time, however far the grid repeats.
TEST_F(KIVOPartitionTest, BeforeAnyViewAnExpandedGridShowsNoCell) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
	KIVOGrid* grid = AddGrid("grid", 20, 20);
	grid->SetRepeat(KIVOGridSpace::REPEAT_X | KIVOGridSpace::REPEAT_Y);
	ASSERT_EQ(mContext.Run("tiles = KIVOProp.new() tiles:setDeck(deck) tiles:setGrid(grid) tiles:setExpandForSort(true)\n"
						   "p:insertProp(tiles)"),
		0);
	UpdateNodes();
	for (int i = 0; i < 3; ++i) EXPECT_EQ(Eval("print(select('#', p:propListForRect(-1000, -1000, 1000, 1000)))"), "0") << i;

	// a view of -50 .. 50 shows the cells it covers
	ViewTheSquareAround0();
	EXPECT_EQ(Eval("print(select('#', p:propListForRect(-1000, -1000, 1000, 1000)))"), "121");
}

TEST_F(KIVOPartitionTest, ThePartitionAttributeMovesThePropAndWorldBoundsNeedAPlace) {
	ASSERT_EQ(mContext.Run("box('filed', 1, 2, 0, 3, 4, 0) q = KIVOPartition.new() loose = KIVOProp.new()"), 0);
	KIVOProp* prop = Prop("filed");
	const uint32_t partitionID = KIVOProp::KIVOPropAttr::Pack(KIVOProp::ATTR_PARTITION);

	KIVOAttrOp get;
	ASSERT_TRUE(prop->HandleAttrOp(partitionID, get, KIVOAttrOp::OP_GET));
	EXPECT_EQ(get.GetValue<KIVOPartition*>(nullptr), Partition());
	KIVOAttrOp set;
	set.SetValue<KIVOPartition*>(GlobalObject<KIVOPartition>("q"));
	ASSERT_TRUE(prop->HandleAttrOp(partitionID, set, KIVOAttrOp::OP_SET));
	EXPECT_EQ(prop->GetPartition(), GlobalObject<KIVOPartition>("q"));
	set.SetValue<KIVOPartition*>(nullptr);
	ASSERT_TRUE(prop->HandleAttrOp(partitionID, set, KIVOAttrOp::OP_SET));
	EXPECT_EQ(prop->GetPartition(), nullptr);

	// world bounds come only from a partition's real place, brought up to date first
	ASSERT_EQ(mContext.Run("p:insertProp(filed) filed:setLoc(10, 0)"), 0);
	EXPECT_EQ(Eval("print(select('#', loose:getWorldBounds()))"), "0");
	EXPECT_EQ(Eval("print(filed:getWorldBounds())"), "11\t2\t0\t13\t4\t0");
	ASSERT_EQ(mContext.Run("filed:setBounds()"), 0);
	EXPECT_EQ(Eval("print(select('#', filed:getWorldBounds()))"), "0");
}


// A point query asks each candidate's deck for its bounds, which a script
// deck answers from a callback; what that callback does to the partitions
// must not pull the levels from under the walk nor fill the buffer the walk
// fills.
TEST_F(KIVOPartitionTest, ScriptsCalledDuringAGatherNeitherRebuildItNorShareItsResults) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 64, 4, 4)\n"
						   "deck = KIVOScriptDeck.new()\n"
						   "deck:setRectCallback(function() if hook then hook() end return -8, -8, 8, 8 end)\n"
						   "scripted = KIVOProp.new() scripted:setDeck(deck) p:insertProp(scripted) names[scripted] = 'scripted'\n"
						   "q = KIVOPartition.new()\n"
						   "other = KIVOProp.new() other:setBounds(-4, -4, 0, 4, 4, 0) q:insertProp(other) names[other] = 'other'\n"),
		0);
	UpdateNodes();
	ASSERT_EQ(mContext.Run("hook = function() nested = list(q:propListForPoint(0, 0, 0)) p:reserveLevels(2) p:setLevel(1, 8, 1, 1) p:setPlane(KIVOPartition.PLANE_XZ) end"), 0);
	const std::string output = mContext.RunCaptured("print(list(p:propListForPoint(0, 0, 0)))");
	EXPECT_THAT(output, ::testing::EndsWith("\nscripted\n"));
	for (const char* change : {"reserveLevels", "setLevel", "setPlane"}) {
		EXPECT_THAT(output, ::testing::HasSubstr(std::string(change) + " while the partition gathers changes nothing")) << change;
	}
	EXPECT_EQ(Eval("print(nested)"), "other");
	EXPECT_EQ(Partition()->GetTotalLevels(), 1u);
	EXPECT_EQ(Partition()->GetPlane(), KIVOPartition::PLANE_XY);
	EXPECT_EQ(PlaceOf("scripted"), "level 1");

	// once the gather is over the same calls rebuild
	ASSERT_EQ(mContext.Run("hook = nil p:reserveLevels(2)"), 0);
	EXPECT_EQ(Partition()->GetTotalLevels(), 2u);
}

// A query reads the partition's own copy of each filed prop's place, mask,
// priority and sort expansion: every change made since the prop was filed
// must reach it, so the records equal those the props give themselves.
TEST_F(KIVOPartitionTest, RecordsFollowWhatChangedInFiledProps) {
	TestDeck* deck = NewGlobalObject<TestDeck>("deck");
	deck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
	AddGrid("grid", 3, 2);
	ViewTheSquareAround0();
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 64, 4, 4)\n"
						   "box('a', 0, 0, 0, 10, 10, 0) box('b', 5, 5, 0, 8, 8, 0)\n"
						   "tiles = KIVOProp.new() tiles:setDeck(deck) tiles:setGrid(grid) p:insertProp(tiles)\n"
						   // flipped text turns its matrix after the prop's own update
						   "text = KIVOTextBox.new() text:setRect(0, 0, 20, 10) text:setYFlip(true) p:insertProp(text)\n"),
		0);
	UpdateNodes();
	ASSERT_EQ(mContext.Run("a:setPriority(9) tiles:setExpandForSort(true)"), 0);
	// a mask that no query mask but 0 admits
	Prop("b")->SetMask(0);

	KIVOPartitionResultBuffer& buffer = KIVOPartitionResultMgr::Get()->GetBuffer();
	QXBox everywhere;
	everywhere.min.Init(-100, -100, -100);
	everywhere.max.Init(100, 100, 100);
	const uint32_t total = Partition()->GatherByBox(buffer, nullptr, everywhere, 0);
	buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	KIVOPartitionResultBuffer own;
	own.Reset();
	for (uint32_t i = 0; i < total; ++i) {
		KIVOProp* prop = buffer.GetResultUnsafe(i)->mProp;
		if ((i == 0) || (prop != buffer.GetResultUnsafe(i - 1)->mProp)) prop->PushPartitionResults(own, KIVOPartitionFill::WHOLE, 0);
	}
	own.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	ASSERT_EQ(own.GetTotalResults(), total);
	EXPECT_GT(total, 4u) << "the grid expands into its cells";
	for (uint32_t i = 0; i < total; ++i) {
		const KIVOPartitionResult& found = *buffer.GetResultUnsafe(i);
		const KIVOPartitionResult& given = *own.GetResultUnsafe(i);
		EXPECT_EQ(found.mProp, given.mProp) << i;
		EXPECT_EQ(found.mSubPrimID, given.mSubPrimID) << i;
		EXPECT_EQ(found.mPriority, given.mPriority) << i;
		EXPECT_EQ(std::vector<float>({found.mLoc.x, found.mLoc.y, found.mLoc.z}),
			std::vector<float>({given.mLoc.x, given.mLoc.y, given.mLoc.z}))
			<< i;
		EXPECT_EQ(std::vector<float>({found.mBounds.min.x, found.mBounds.min.y, found.mBounds.max.x, found.mBounds.max.y}),
			std::vector<float>({given.mBounds.min.x, given.mBounds.min.y, given.mBounds.max.x, given.mBounds.max.y}))
			<< i;
	}
	// the mask set since the filing decides
	ASSERT_EQ(Partition()->GatherByBox(buffer, nullptr, everywhere, 0xFFFFFFFF), total - 1);
	buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	for (uint32_t i = 0; i < total - 1; ++i) EXPECT_NE(buffer.GetResultUnsafe(i)->mProp, Prop("b")) << i;
}

// A script deck's bounds callback runs while the gather tests or expands a
// prop; what it does to that very prop (taking it out to be collected,
// taking its deck or its grid) must leave the gather reading nothing freed,
// and a prop gone from the partition is not among the results.
TEST_F(KIVOPartitionTest, APropDroppedByItsOwnTestOrExpansionIsNotFound) {
	ViewTheSquareAround0();
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 64, 4, 4)\n"
						   "deck = KIVOScriptDeck.new()\n"
						   "deck:setRectCallback(function() local h = hook hook = nil if h then h() end return -4, -4, 4, 4 end)\n"
						   "function make(expands)\n"
						   "  p:clear() grid = KIVOGrid.new() grid:initRectGrid(3, 2, 10, 10) grid:fill(1)\n"
						   "  local prop = KIVOProp.new() prop:setDeck(deck) p:insertProp(prop)\n"
						   "  if expands then prop:setGrid(grid) prop:setExpandForSort(true) end\n"
						   "  prop:forceUpdate()\n"
						   "end\n"
						   "function count(...) return select('#', ...) end\n"
						   "function each(f) for _, prop in ipairs({p:propListForRect(-100, -100, 100, 100)}) do f(prop) end end\n"),
		0);
	const char* const collect = "p:clear() collectgarbage() collectgarbage()";
	struct Case {
		const char* name;
		bool expands;
		const char* hook;
		const char* query;
		const char* found;
	} cases[] = {
		{"point test, collected", false, collect, "p:propListForPoint(0, 0, 0)", "0"},
		{"expansion, collected", true, collect, "p:propListForRect(-100, -100, 100, 100)", "0"},
		// the cells are those of the deck and grid the expansion began with
		{"expansion, deck taken", true, "each(function(prop) prop:setDeck(nil) end) collectgarbage()",
			"p:propListForRect(-100, -100, 100, 100)", "6"},
		{"expansion, grid taken", true, "each(function(prop) prop:setGrid(nil) end) grid = nil collectgarbage()",
			"p:propListForRect(-100, -100, 100, 100)", "6"},
	};
	for (const Case& c : cases) {
		// the prop is held by the partition alone
		ASSERT_EQ(mContext.Run(std::string("make(") + (c.expands ? "true" : "false") + ") collectgarbage()\nhook = function() " +
					  c.hook + " end"),
			0)
			<< c.name;
		EXPECT_EQ(Eval(std::string("print(count(") + c.query + "))"), c.found) << c.name;
	}
}

// A query pushes its props from the reference ids their cells keep. A filed
// prop whose userdata was collected (its partition kept by native code
// alone) gave its id back, and the next userdata made takes it: the query
// must push nil for the prop, never the id's new holder.
TEST_F(KIVOPartitionTest, APropWhoseUserdataWasCollectedIsNotPushedAsItsIdsNextHolder) {
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 64, 4, 4) box('a', 0, 0, 0, 10, 10, 0)"), 0);
	UpdateNodes();
	KIVOPartition* partition = Partition();
	partition->AddRef();
	ASSERT_EQ(mContext.Run("p, a, names = nil, nil, {} collectgarbage() collectgarbage()\n"
						   "fresh = {} for i = 1, 8 do fresh[i] = KIVOProp.new() end"),
		0);
	KIVOPartitionResultBuffer& buffer = KIVOPartitionResultMgr::Get()->GetBuffer();
	QXBox everywhere;
	everywhere.min.Init(-100, -100, -100);
	everywhere.max.Init(100, 100, 100);
	ASSERT_EQ(partition->GatherByBox(buffer, nullptr, everywhere, 0xFFFFFFFF), 1u);
	buffer.Sort(KIVOPartitionResultBuffer::SORT_NONE);
	{
		KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
		ASSERT_TRUE(buffer.PushProps(state));
		lua_setglobal(state, "found");
	}
	EXPECT_EQ(Eval("print(found)"), "nil");
	partition->DropRef();
}

// A prop found early in a query and taken out by a later prop's test (a
// script deck's callback) may be collected before the results are pushed,
// and its reference id handed to a new userdata: it is not among the
// results, and nothing freed is read.
TEST_F(KIVOPartitionTest, APropTakenOutByALaterTestIsNotFound) {
	FileAAndAScriptedProp();
	if (HasFatalFailure()) return;
	ASSERT_EQ(mContext.Run("hook = function() p:removeProp(a) names[a], a = nil, nil collectgarbage() collectgarbage()\n"
						   "  fresh = {} for i = 1, 8 do fresh[i] = KIVOProp.new() end end"),
		0);
	EXPECT_EQ(Eval("print(list(p:propListForPoint(0, 0, 0)))"), "scripted");
	EXPECT_EQ(Eval("print(list(p:propListForPoint(0, 0, 0)))"), "scripted");
}

// A script may undo the partition's hold on a filed prop: drop it from the
// reference table (the userdata goes, the prop stays filed) or unpin it (the
// prop goes too). Collected during a later prop's test, the prop gives its
// reference id back and a new userdata takes it: the records made before go,
// never pushing that new holder nor reading a freed prop.
TEST_F(KIVOPartitionTest, APropCollectedWhileFiledDuringAQueryIsNotFound) {
	const struct {
		const char* letGo;
		const char* foundAfter;
	} cases[] = {
		{"p:getRefTable()[a] = nil", "nil,scripted"},
		{"p:unpin(a)", "scripted"},
	};
	for (const auto& c : cases) {
		ASSERT_EQ(mContext.Run("p = KIVOPartition.new()"), 0);
		FileAAndAScriptedProp();
		if (HasFatalFailure()) return;
		ASSERT_EQ(mContext.Run(std::string("hook = function() ") + c.letGo +
							   " names[a], a = nil, nil collectgarbage() collectgarbage()\n"
							   "  fresh = {} for i = 1, 8 do fresh[i] = KIVOProp.new() end end"),
			0);
		EXPECT_EQ(Eval("print(list(p:propListForPoint(0, 0, 0)))"), "scripted") << c.letGo;
		// still filed once its userdata alone went, found as any such prop
		EXPECT_EQ(Eval("print(list(p:propListForPoint(0, 0, 0)))"), c.foundAfter) << c.letGo;
	}
}

// Scripts run by a query take props out, move them to another partition,
// put them back, drop the partition's hold on them, collect and make
// userdata, and query again, at random: no query pushes a userdata made
// meanwhile (a prop's reused reference id), and nothing freed is read.
TEST_F(KIVOPartitionTest, ScriptsChangingThePartitionDuringQueriesAtRandomGetNoForeignResults) {
	ASSERT_EQ(mContext.Run(
		"p:reserveLevels(2) p:setLevel(1, 8, 8, 8) p:setLevel(2, 64, 4, 4)\n"
		"q = KIVOPartition.new()\n"
		"math.randomseed(4)\n"
		"freshset = setmetatable({}, {__mode = 'k'})\n"
		"all = {}\n"
		"for i = 1, 60 do local b = box('b' .. i, -10 + i % 5, -10, 0, 10, 10 - i % 7, 0) all[i] = b end\n"
		"deck = KIVOScriptDeck.new()\n"
		"deck:setRectCallback(function()\n"
		"  for k = 1, 3 do\n"
		"    local r = math.random(1, 9) local i = math.random(1, 80) local o = all[i]\n"
		"    if r == 1 and o then p:removeProp(o) elseif r == 2 and o then p:insertProp(o)\n"
		"    elseif r == 3 and o then q:insertProp(o) elseif r == 4 and o then p:getRefTable()[o] = nil all[i] = nil names[o] = nil\n"
		"    elseif r == 5 then collectgarbage() elseif r == 6 then local f = KIVOProp.new() f:setBounds(-1,-1,0,1,1,0) p:insertProp(f) names[f] = 'f' all[#all + 1] = f\n"
		"    elseif r == 7 then local t = {p:propListForRect(-20, -20, 20, 20)} elseif r == 8 and o then all[i] = nil names[o] = nil p:removeProp(o)\n"
		"    else collectgarbage('step', 5) for n = 1, 3 do freshset[KIVOProp.new()] = true end end\n"
		"  end\n"
		"  return -4, -4, 4, 4 end)\n"
		"for i = 1, 6 do local s = KIVOProp.new() s:setDeck(deck) p:insertProp(s) names[s] = 's' all[#all + 1] = s end\n"
		"function check(...)\n"
		"  for i = 1, select('#', ...) do local o = select(i, ...)\n"
		"    if o ~= nil and (freshset[o] or type(o) ~= 'userdata') then error('foreign result ' .. tostring(o)) end end\n"
		"end\n"),
		0);
	for (int round = 0; round < 40; ++round) {
		UpdateNodes();
		ASSERT_EQ(mContext.Run("check(p:propListForPoint(0, 0, 0)) check(p:propListForRect(-20, -20, 20, 20)) "
							   "check(p:propListForRay(-50, 0, 0, 1, 0, 0)) check(p:propForPoint(0, 0, 0)) "
							   "collectgarbage('step', 10) for i = 1, 5 do freshset[KIVOProp.new()] = true end"),
			0) << round;
	}
}

// A script's unpin takes the partition's own hold on a filed prop; collected
// during a later prop's test, the prop has nothing left to keep it: the
// records made of it before must go with it, and nothing freed is read.
// A prop unpinned and collected during a query, as above, that gave its
// reference id back before the query (read
// between its userdata's collection and its collect handler, which runs as
// the query's scripts finish the cycle): it has no change to report then,
// and must still outlive the records made of it.
TEST_F(KIVOPartitionTest, APropFreedWhileFiledDuringAQueryAfterItsIdWentBackIsNotFound) {
	FileAAndAScriptedProp();
	if (HasFatalFailure()) return;
	// the props made after it are finalized first, a few at each step
	ASSERT_EQ(mContext.Run("collectgarbage() collectgarbage('stop')\n"
						   "finalized = false a:setFinalizer(function() finalized = true end)\n"
						   "p:unpin(a) seen = setmetatable({a}, {__mode = 'v'}) names[a], a = nil, nil\n"
						   "for i = 1, 2000 do KIVOProp.new() end\n"
						   "repeat collectgarbage('step', 0) until seen[1] == nil\n"
						   "before = finalized found = list(p:propListForPoint(0, 0, 0))\n"
						   "hook = function() collectgarbage() collectgarbage() end\n"
						   "collectgarbage('restart')"),
		0);
	ASSERT_EQ(Eval("print(before, found)"), "false\tnil,scripted");
	EXPECT_EQ(Eval("print(list(p:propListForPoint(0, 0, 0)))"), "scripted");
	EXPECT_EQ(Eval("print(finalized, list(p:propListForPoint(0, 0, 0)))"), "true\tscripted");
}

TEST_F(KIVOPartitionTest, ScriptListsSortByWhatTheModeReadsAfterUnsortedQueries) {
	// filed a, b, c; priorities b < c < a; x locations c < a < b
	ASSERT_EQ(mContext.Run("p:reserveLevels(1) p:setLevel(1, 100, 1, 1)\n"
						   "box('a', -30, -30, 0, 30, 30, 0):setPriority(5) a:setLoc(10, 0)\n"
						   "box('b', -30, -30, 0, 30, 30, 0):setPriority(1) b:setLoc(20, 0)\n"
						   "box('c', -30, -30, 0, 30, 30, 0):setPriority(3) c:setLoc(-5, 0)\n"),
		0);
	UpdateNodes();
	// an unsorted query first: its records need nothing a sort reads
	const std::pair<const char*, const char*> cases[] = {
		{"", "a,b,c"},
		{", KIVOLayer.SORT_PRIORITY_ASCENDING", "b,c,a"},
		{", KIVOLayer.SORT_PRIORITY_DESCENDING", "a,c,b"},
		{", KIVOLayer.SORT_X_ASCENDING", "c,a,b"},
		{", KIVOLayer.SORT_X_DESCENDING", "b,a,c"},
		{", KIVOLayer.SORT_VECTOR_ASCENDING, 0, 0, 0, -1", "a,c,b"},
		{", KIVOLayer.SORT_NONE", "a,b,c"},
	};
	for (const auto& [sort, expected] : cases) {
		EXPECT_EQ(Eval(std::string("print(list(p:propListForRect(-50, -50, 50, 50") + sort + ")))"), expected) << sort;
		EXPECT_EQ(Eval(std::string("print(list(p:propListForPoint(1, 1, 0") + sort + ")))"), expected) << sort;
	}
}
