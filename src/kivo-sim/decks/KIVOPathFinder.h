#ifndef KIVO_PATH_FINDER_H
#define KIVO_PATH_FINDER_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/decks/KIVOPathGraph.h"
#include "kivo-sim/decks/KIVOPathNodeSet.h"
#include "kivo-sim/decks/KIVOPathOpenList.h"
#include "kivo-sim/decks/KIVOPathTerrainDeck.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>
#include <vector>

// Prices the change and the mean of one terrain-vector component along a step.
struct KIVOPathWeight {
	float mDeltaScale = 0.0f;
	float mPenaltyScale = 0.0f;
};

// One node reached by a search: its first route fixes its parent and g.
struct KIVOPathSearchState {
	static constexpr uint32_t kNone = 0xFFFFFFFF;

	uint32_t mNodeID = 0;
	uint32_t mParent = kNone;
	float mG = 0.0f;
	float mF = 0.0f;
};

// Incremental A* over the integer node ids of a graph. A search runs a
// budget of iterations per call, so scripts can spread it over frames. Ties
// between equal scores are broken by the order of the open list (see
// KIVOPathOpenList), which scripts see in the routes they get.
class KIVOPathFinder : public virtual KIVOLuaObject {
public:
	KIVOPathFinder();
	~KIVOPathFinder() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOPathFinder"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Runs up to budget iterations (below 1: no budget); true while the
	// search needs more.
	bool FindPath(int32_t budget);
	// A new search from start to target, run by the next FindPath.
	void Init(int32_t startNodeID, int32_t targetNodeID);
	void RestartSearch();

	// What graphs use while they expand a node.
	float GetGWeight() const { return mGWeight; }
	float GetHWeight() const { return mHWeight; }
	uint32_t GetHeuristic() const { return mHeuristic; }
	uint32_t GetFlags() const { return mFlags; }
	int32_t GetTargetNodeID() const { return mTargetNodeID; }
	bool IsListed(uint32_t nodeID) const { return mListed.Contains(nodeID); }
	void OpenState(uint32_t nodeID, float stepCost, float estimate);
	bool IsTerrainPassable(uint32_t terrain) const;
	float TerrainCost(float moveCost, uint32_t fromTerrain, uint32_t toTerrain) const;

	void SetGraph(KIVOPathGraph* graph) { mGraph.Set(*this, graph); }
	KIVOPathGraph* GetGraph() { return mGraph; }
	void SetTerrainDeck(KIVOPathTerrainDeck* deck) { mTerrainDeck.Set(*this, deck); }
	// Weights without values until set: zero. A count past what a deck
	// index can name, or one that cannot be allocated, is refused with a
	// message and leaves none.
	bool ReserveTerrainWeights(uint32_t count);
	void SetTerrainWeight(uint32_t index, float deltaScale, float penaltyScale);
	void SetTerrainMask(uint32_t mask) { mTerrainMask = mask; }
	void SetHeuristic(uint32_t heuristic) { mHeuristic = heuristic; }
	void SetFlags(uint32_t flags) { mFlags = flags; }
	void SetWeight(float gWeight, float hWeight) {
		mGWeight = gWeight;
		mHWeight = hWeight;
	}

	uint32_t GetPathSize() const { return mPath.Size(); }
	int32_t GetPathEntry(uint32_t index) const { return mPath.Elem(index); }

private:
	// A terrain value's entry in the deck, 0 when it has none.
	uint32_t TerrainIndex(uint32_t terrain) const;
	void TracePath(uint32_t finalState);
	void ResetSearch();

	static int _findPath(lua_State* L);
	static int _getGraph(lua_State* L);
	static int _getPathEntry(lua_State* L);
	static int _getPathSize(lua_State* L);
	static int _init(lua_State* L);
	static int _reserveTerrainWeights(lua_State* L);
	static int _setFlags(lua_State* L);
	static int _setGraph(lua_State* L);
	static int _setHeuristic(lua_State* L);
	static int _setTerrainDeck(lua_State* L);
	static int _setTerrainMask(lua_State* L);
	static int _setTerrainWeight(lua_State* L);
	static int _setWeight(lua_State* L);

	KIVOLuaSharedPtr<KIVOPathTerrainDeck> mTerrainDeck;
	KIVOLuaSharedPtr<KIVOPathGraph> mGraph;
	QXLeanArray<KIVOPathWeight> mWeights;
	QXLeanArray<int32_t> mPath;
	// every state of the search, numbered as the open list numbers them
	std::vector<KIVOPathSearchState> mStates;
	KIVOPathOpenList mOpen;
	KIVOPathNodeSet mListed;
	int32_t mStartNodeID = 0;
	int32_t mTargetNodeID = 0;
	uint32_t mCurrentState = KIVOPathSearchState::kNone;
	// the start was opened: a search ran or runs, and goes on from its states
	bool mSearching = false;
	uint32_t mTerrainMask = 0xFFFFFFFF;
	uint32_t mHeuristic = 0;
	uint32_t mFlags = 0;
	float mGWeight = 1.0f;
	float mHWeight = 1.0f;
};

#endif
