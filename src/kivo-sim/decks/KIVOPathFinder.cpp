/*
 * Runs an A* search that can stop after a budget of iterations and resume on the next call, and
 * exposes it to Lua. Init stores the two ends and clears the old search; FindPath then pops the
 * best state and has the graph offer its neighbours back through OpenState. mStates, mOpen and
 * mListed describe one search together and are reset together. Reaching the target copies the
 * route into mPath and drops the states. The setters leave a running search as it stands. Node
 * ids, path entries and weight indices are 1-based in scripts and 0-based here.
 */
#include "kivo-sim/decks/KIVOPathFinder.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVOGrid.h"
#include "kivo-sim/decks/KIVOGridPathGraph.h"

namespace {

// Terrain values are tile values: bit 31 hides a tile, bits 29 and 30 flip
// it, and the rest name the terrain.
constexpr uint32_t kTerrainBlocked = 0x80000000;
// Clears the top four bits, so 0x20000005 names terrain 5.
constexpr uint32_t kTerrainIndexMask = 0x0FFFFFFF;
// the most weights a terrain vector can use: as many as deck items
constexpr uint32_t kMaxTerrainWeights = 0x0FFFFFFF;

// A script's node id, 1-based, as the finder keeps it; 0 wraps to -1.
int32_t NodeIDFromScript(const KIVOLuaState& state, int index) {
	// The subtraction is unsigned because taking 1 from the lowest int32_t would overflow as a
	// signed one.
	return static_cast<int32_t>(static_cast<uint32_t>(state.ReadValue<int32_t>(index, 1)) - 1u);
}

} // namespace

KIVOPathFinder::KIVOPathFinder() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOPathFinder::~KIVOPathFinder() {
	mTerrainDeck.Set(*this, nullptr);
	mGraph.Set(*this, nullptr);
	mWeights.Clear();
	mPath.Clear();
}

KIVOLuaClass* KIVOPathFinder::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOPathFinder>::Get();
}

void KIVOPathFinder::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOPathFinder>::Get()->FinishRegistration();
}

void KIVOPathFinder::FillInterfaceTable(KIVOLuaState& state) {
	KIVOLuaObject::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"findPath", _findPath},
		{"getGraph", _getGraph},
		{"getPathEntry", _getPathEntry},
		{"getPathSize", _getPathSize},
		{"init", _init},
		{"reserveTerrainWeights", _reserveTerrainWeights},
		{"setFlags", _setFlags},
		{"setGraph", _setGraph},
		{"setHeuristic", _setHeuristic},
		{"setTerrainDeck", _setTerrainDeck},
		{"setTerrainMask", _setTerrainMask},
		{"setTerrainWeight", _setTerrainWeight},
		{"setWeight", _setWeight},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// False means the search is over, whether or not it found a route; the path size tells which.
// mSearching stays set after the end, so a further call finds the open list empty, returns false
// again and leaves the path alone until Init or RestartSearch.
bool KIVOPathFinder::FindPath(int32_t budget) {
	if (!mSearching) {
		mSearching = true;
		// mCurrentState is still kNone here, so the start gets no parent and TracePath has a place
		// to stop.
		OpenState(static_cast<uint32_t>(mStartNodeID), 0.0f, 0.0f);
	}
	for (int32_t iterations = 0;; ++iterations) {
		// Tested before the budget, so a search that runs dry on its last allowed iteration
		// reports its end instead of asking for another call. With a budget of 1, a call expands
		// one state and returns true only if states remain open.
		if (mOpen.IsEmpty()) return false;
		if (budget >= 1 && iterations == budget) return true;
		const uint32_t best = mOpen.PopBest();
		// Must be set before the graph expands the node: OpenState takes it as the parent of each
		// neighbour.
		mCurrentState = best;
		const uint32_t nodeID = mStates[best].mNodeID;
		// The target counts when it is popped, not when it is first opened, so cheaper open states
		// are expanded before it.
		if (nodeID == static_cast<uint32_t>(mTargetNodeID)) {
			TracePath(best);
			return false;
		}
		// without a graph the node has no neighbours
		if (mGraph) mGraph->ExpandNeighbors(*this, nodeID);
	}
}

void KIVOPathFinder::Init(int32_t startNodeID, int32_t targetNodeID) {
	mStartNodeID = startNodeID;
	mTargetNodeID = targetNodeID;
	RestartSearch();
}

// Clearing mSearching makes the next FindPath open the start again; ResetSearch alone leaves the
// flag as it is.
void KIVOPathFinder::RestartSearch() {
	mSearching = false;
	mPath.Clear();
	ResetSearch();
}

// The open list names states by their index in mStates, so neither may be emptied without the
// other. mPath is left alone because TracePath calls this just after filling it.
void KIVOPathFinder::ResetSearch() {
	mCurrentState = KIVOPathSearchState::kNone;
	mStates.clear();
	mOpen.Reset();
	mListed.Clear();
}

// Adds a state below the one being expanded. With a parent g of 3, a step cost of 1.5 and an
// estimate of 4, g becomes 4.5 and f 8.5. Nothing here looks for duplicates: the caller asks
// IsListed first.
void KIVOPathFinder::OpenState(uint32_t nodeID, float stepCost, float estimate) {
	KIVOPathSearchState state;
	state.mNodeID = nodeID;
	state.mParent = mCurrentState;
	const float parentG = (mCurrentState == KIVOPathSearchState::kNone) ? 0.0f : mStates[mCurrentState].mG;
	state.mG = parentG + stepCost;
	state.mF = state.mG + estimate;
	// Taken before the push, so it is the new state's own index and also the next number the open
	// list expects.
	const uint32_t index = static_cast<uint32_t>(mStates.size());
	mStates.push_back(state);
	mOpen.Push(index, state.mF);
	mListed.Insert(nodeID);
}

// Parents lead from the target back to the start, so one walk counts the states and a second fills
// the path from its end. For three states the entries are written in the order 2, 1, 0, which
// leaves the start first.
void KIVOPathFinder::TracePath(uint32_t finalState) {
	uint32_t count = 0;
	for (uint32_t s = finalState; s != KIVOPathSearchState::kNone; s = mStates[s].mParent) ++count;
	if (!mPath.Init(count)) {
		KIVOLogPrintf("%s: cannot hold a path of %u nodes\n", TypeName(), count);
	} else {
		uint32_t entry = count;
		for (uint32_t s = finalState; s != KIVOPathSearchState::kNone; s = mStates[s].mParent) {
			mPath.Elem(--entry) = static_cast<int32_t>(mStates[s].mNodeID);
		}
	}
	// Runs after the ids are copied, as the walk needs the states; it also runs when the path
	// could not be held, so the search ends either way.
	ResetSearch();
}

// Reads mTerrainDeck without a null check, so callers test the deck first. With a deck of 8
// terrains, 0x20000003 gives 3 and 9 gives 0.
uint32_t KIVOPathFinder::TerrainIndex(uint32_t terrain) const {
	const uint32_t index = terrain & kTerrainIndexMask;
	// a value past the deck, or terrain 0, has no entry to read
	return (index && index <= mTerrainDeck->GetDeckSize()) ? index : 0;
}

// Without a deck, any value that is neither 0 nor hidden may be entered. With one, the terrain's
// mask and the finder's must share a bit: 6 and 4 do, 6 and 1 do not.
bool KIVOPathFinder::IsTerrainPassable(uint32_t terrain) const {
	if (terrain == 0 || (terrain & kTerrainBlocked)) return false;
	if (!mTerrainDeck) return true;
	const uint32_t index = TerrainIndex(terrain);
	return index && (mTerrainDeck->GetMask(index) & mTerrainMask) != 0;
}

// Extra cost of a step, 0 when either terrain cannot be looked up. For a move cost of 2, one
// component going from 1 to 3, a delta scale of 0.5 and a penalty scale of 1, the delta is 2 and
// the penalty 4, so it adds 6. The delta turns negative when the component falls and its scale is
// positive.
float KIVOPathFinder::TerrainCost(float moveCost, uint32_t fromTerrain, uint32_t toTerrain) const {
	if (!mTerrainDeck || (fromTerrain & kTerrainBlocked) || (toTerrain & kTerrainBlocked)) return 0.0f;
	const uint32_t fromIndex = TerrainIndex(fromTerrain);
	const uint32_t toIndex = TerrainIndex(toTerrain);
	if (!fromIndex || !toIndex) return 0.0f;
	const uint32_t vectorSize = mTerrainDeck->GetVectorSize();
	// The deck and the weights are sized separately, so the shorter of the two bounds the loop and
	// extra components or weights go unused.
	const uint32_t count = vectorSize < mWeights.Size() ? vectorSize : mWeights.Size();
	const float* from = mTerrainDeck->GetTerrainVec(fromIndex);
	const float* to = mTerrainDeck->GetTerrainVec(toIndex);
	float sum = 0.0f;
	for (uint32_t i = 0; i < count; ++i) {
		const KIVOPathWeight& weight = mWeights.Elem(i);
		const float delta = moveCost * ((to[i] - from[i]) * weight.mDeltaScale);
		const float penalty = moveCost * (((to[i] + from[i]) * 0.5f) * weight.mPenaltyScale);
		sum = sum + (delta + penalty);
	}
	return sum;
}

bool KIVOPathFinder::ReserveTerrainWeights(uint32_t count) {
	mWeights.Clear();
	if (count > kMaxTerrainWeights || !mWeights.Init(count)) {
		mWeights.Clear();
		KIVOLogPrintf("%s: cannot reserve %u terrain weights\n", TypeName(), count);
		return false;
	}
	mWeights.Fill(KIVOPathWeight());
	return true;
}

// The index is 0-based, and one past the reserved weights is ignored: weights must be reserved
// before they are set.
void KIVOPathFinder::SetTerrainWeight(uint32_t index, float deltaScale, float penaltyScale) {
	if (index >= mWeights.Size()) return;
	mWeights.Elem(index).mDeltaScale = deltaScale;
	mWeights.Elem(index).mPenaltyScale = penaltyScale;
}

int KIVOPathFinder::_findPath(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	// Without an argument the budget is -1, which runs the search to its end in one call.
	state.Push(self->FindPath(state.ReadValue<int32_t>(2, -1)));
	return 1;
}

int KIVOPathFinder::_getGraph(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self || !self->mGraph) return 0;
	state.Push(static_cast<KIVOLuaObject*>(self->mGraph.Get()));
	return 1;
}

int KIVOPathFinder::_getPathEntry(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "UN");
	if (!self) return 0;
	const uint32_t index = state.ReadValue<uint32_t>(2, 1);
	// Entry 1 is the start of the route; an index outside the path returns nothing.
	if (index == 0 || index > self->mPath.Size()) return 0;
	// Adding 1 as a double keeps the highest int32_t id from overflowing: 2147483647 comes out as
	// 2147483648.
	state.Push(static_cast<double>(self->mPath.Elem(index - 1)) + 1.0);
	return 1;
}

int KIVOPathFinder::_getPathSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	state.Push(self->mPath.Size());
	return 1;
}

int KIVOPathFinder::_init(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "UNN");
	if (!self) return 0;
	self->Init(NodeIDFromScript(state, 2), NodeIDFromScript(state, 3));
	return 0;
}

int KIVOPathFinder::_reserveTerrainWeights(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "UN");
	if (!self) return 0;
	self->ReserveTerrainWeights(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOPathFinder::_setFlags(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	self->SetFlags(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOPathFinder::_setGraph(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	// The old graph is dropped first, so an argument that is neither a grid nor a graph leaves the
	// finder with none.
	self->SetGraph(nullptr);
	if (KIVOGrid* grid = state.GetLuaObject<KIVOGrid>(2, false)) {
		// the finder holds the only reference to the graph it makes, taken
		// while the graph's userdata is on the stack
		KIVOGridPathGraph* graph = KIVOLuaObject::PushNew<KIVOGridPathGraph>(state);
		if (!graph) return 0;
		graph->SetGrid(grid);
		self->SetGraph(graph);
	} else if (KIVOPathGraph* graph = state.GetLuaObject<KIVOPathGraph>(2, false)) {
		self->SetGraph(graph);
	}
	return 0;
}

int KIVOPathFinder::_setHeuristic(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	self->SetHeuristic(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOPathFinder::_setTerrainDeck(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	self->SetTerrainDeck(state.GetLuaObject<KIVOPathTerrainDeck>(2, true));
	return 0;
}

int KIVOPathFinder::_setTerrainMask(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	// Called without a mask, this admits every terrain whose own mask is not 0.
	self->SetTerrainMask(state.ReadValue<uint32_t>(2, 0xFFFFFFFF));
	return 0;
}

int KIVOPathFinder::_setTerrainWeight(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "UNNN");
	if (!self) return 0;
	// Index 0 wraps to 0xFFFFFFFF, which is past the largest weight count and so is ignored.
	self->SetTerrainWeight(state.ReadValue<uint32_t>(2, 1) - 1, state.ReadValue<float>(3, 0.0f),
		state.ReadValue<float>(4, 0.0f));
	return 0;
}

int KIVOPathFinder::_setWeight(lua_State* L) {
	KIVOLuaState state(L);
	KIVOPathFinder* self = KIVOLogMgr::LuaSetup<KIVOPathFinder>(state, "U");
	if (!self) return 0;
	// Each weight left out falls back to 1, the value a new finder starts with.
	self->SetWeight(state.ReadValue<float>(2, 1.0f), state.ReadValue<float>(3, 1.0f));
	return 0;
}
