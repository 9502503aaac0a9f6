/*
 * Stores a path graph as node positions plus a flat square table of connection flags, one row per
 * node, and feeds a path finder from it. ReserveNodes sizes both arrays and wipes what they held,
 * so it has to come before nodes are placed or joined; with no nodes reserved, each id is out of
 * range. Scripts count ids from 1 and the helpers below turn them into 0-based ids, refusing bad
 * ones with a message. The C++ methods take 0-based ids and pass over bad ones silently.
 */
#include "kivo-sim/decks/KIVOVecPathGraph.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVOPathFinder.h"

#include <cstdint>

namespace {

// The 0-based node id of a script's 1-based id; 0 wraps to one no graph has.
uint32_t NodeIndexFromScript(const KIVOLuaState& state, int index) {
	// The default of 1 is the first node; script id 5 becomes index 4.
	return state.ReadValue<uint32_t>(index, 1) - 1;
}

// Two node ids at 2 and 3, each checked with a message; the second only
// once the first passed.
bool ReadNodePair(const KIVOLuaState& state, uint32_t count, uint32_t& a, uint32_t& b) {
	a = NodeIndexFromScript(state, 2);
	if (!KIVOLogMgr::VerifyIndex(a, count, state)) return false;
	b = NodeIndexFromScript(state, 3);
	return KIVOLogMgr::VerifyIndex(b, count, state);
}

// The script methods on one node (id at 2) or a pair of nodes (ids at 2 and
// 3): the body runs only on ids the graph has, each refused with a message.
template <typename BODY>
int WithNode(lua_State* L, BODY body) {
	KIVOLuaState state(L);
	KIVOVecPathGraph* self = KIVOLogMgr::LuaSetup<KIVOVecPathGraph>(state, "UN");
	if (!self) return 0;
	const uint32_t id = NodeIndexFromScript(state, 2);
	if (!KIVOLogMgr::VerifyIndex(id, self->GetNodeCount(), L)) return 0;
	return body(state, *self, id);
}

// The test on self comes first because the node count used to check both ids is read from it.
template <typename BODY>
int WithNodePair(lua_State* L, BODY body) {
	KIVOLuaState state(L);
	KIVOVecPathGraph* self = KIVOLogMgr::LuaSetup<KIVOVecPathGraph>(state, "UNN");
	uint32_t a = 0;
	uint32_t b = 0;
	if (!self || !ReadNodePair(state, self->GetNodeCount(), a, b)) return 0;
	return body(state, *self, a, b);
}

} // namespace

KIVOVecPathGraph::KIVOVecPathGraph() {
	SimpleRTTI<KIVOPathGraph>(this);
}

KIVOVecPathGraph::~KIVOVecPathGraph() {
	mNodes.Clear();
	mNeighbors.Clear();
}

KIVOLuaClass* KIVOVecPathGraph::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOVecPathGraph>::Get();
}

void KIVOVecPathGraph::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOVecPathGraph>::Get()->FinishRegistration();
}

void KIVOVecPathGraph::FillInterfaceTable(KIVOLuaState& state) {
	KIVOPathGraph::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"areNeighbors", _areNeighbors},
		{"getNode", _getNode},
		{"getNodeCount", _getNodeCount},
		{"reserveNodes", _reserveNodes},
		{"setNeighbors", _setNeighbors},
		{"setNode", _setNode},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVOVecPathGraph::ReserveNodes(uint32_t count) {
	// Both arrays go before the count is looked at, so a refused call loses the old graph too.
	mNodes.Clear();
	mNeighbors.Clear();
	// in 32 bits 65,536 nodes wrapped to no flags at all
	const uint64_t flags = static_cast<uint64_t>(count) * count;
	// 65,535 nodes need 4,294,836,225 flags and pass; 65,536 need one more than UINT32_MAX.
	// Testing this first keeps the cast in the last condition from cutting the number short.
	if (flags > UINT32_MAX || !mNodes.Init(count) || !mNeighbors.Init(static_cast<uint32_t>(flags))) {
		mNodes.Clear();
		KIVOLogPrintf("%s: cannot reserve %u nodes\n", TypeName(), count);
		return false;
	}
	mNodes.Fill(QXMetaVec3D<float>(0.0f, 0.0f, 0.0f));
	mNeighbors.Fill(false);
	return true;
}

void KIVOVecPathGraph::SetNode(uint32_t id, const QXMetaVec3D<float>& position) {
	if (id < mNodes.Size()) mNodes.Elem(id) = position;
}

QXMetaVec3D<float> KIVOVecPathGraph::GetNode(uint32_t id) const {
	if (id < mNodes.Size()) return mNodes.Elem(id);
	return QXMetaVec3D<float>(0.0f, 0.0f, 0.0f);
}

void KIVOVecPathGraph::SetNeighbors(uint32_t a, uint32_t b, bool value) {
	if (a >= mNodes.Size() || b >= mNodes.Size()) return;
	// Both mirrored flags are written, so one row is enough to find all neighbours of a node. With
	// 4 nodes, the pair (1, 3) sets flags 7 and 13.
	mNeighbors.Elem(FlagIndex(a, b)) = value;
	mNeighbors.Elem(FlagIndex(b, a)) = value;
}

bool KIVOVecPathGraph::AreNeighbors(uint32_t a, uint32_t b) const {
	// Each id needs its own check: with 4 nodes, (0, 5) would land on flag 5, which belongs to (1,
	// 1).
	if (a >= mNodes.Size() || b >= mNodes.Size()) return false;
	return mNeighbors.Elem(FlagIndex(a, b));
}

void KIVOVecPathGraph::ExpandNeighbors(KIVOPathFinder& finder, uint32_t nodeID) {
	const uint32_t count = mNodes.Size();
	if (nodeID >= count) return;
	const QXMetaVec3D<float> from = GetNode(nodeID);
	// A target id outside the graph yields the origin, and estimates are then measured to there.
	const QXMetaVec3D<float> target = GetNode(static_cast<uint32_t>(finder.GetTargetNodeID()));
	const float gWeight = finder.GetGWeight();
	const float hWeight = finder.GetHWeight();
	const bool* row = mNeighbors.Data() + FlagIndex(nodeID, 0);
	// increasing ids: among equal scores the highest id ends nearest the head
	for (uint32_t i = 0; i < count; ++i) {
		if (!row[i] || finder.IsListed(i)) continue;
		const QXMetaVec3D<float>& to = mNodes.Elem(i);
		// The first score is the length of this one step, not of the path so far. From (0,0,0) to
		// (3,4,0) with the target at (3,4,12) and weights 1 and 2, the scores are 5 and 24.
		finder.OpenState(i, to.Dist(from) * gWeight, to.Dist(target) * hWeight);
	}
}

int KIVOVecPathGraph::_areNeighbors(lua_State* L) {
	return WithNodePair(L, [](KIVOLuaState& state, KIVOVecPathGraph& self, uint32_t a, uint32_t b) {
		state.Push(self.AreNeighbors(a, b));
		return 1;
	});
}

int KIVOVecPathGraph::_getNode(lua_State* L) {
	return WithNode(L, [](KIVOLuaState& state, KIVOVecPathGraph& self, uint32_t id) {
		const QXMetaVec3D<float> position = self.GetNode(id);
		state.Push(position.x);
		state.Push(position.y);
		state.Push(position.z);
		return 3;
	});
}

int KIVOVecPathGraph::_getNodeCount(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVecPathGraph* self = KIVOLogMgr::LuaSetup<KIVOVecPathGraph>(state, "U");
	if (!self) return 0;
	state.Push(self->GetNodeCount());
	return 1;
}

int KIVOVecPathGraph::_reserveNodes(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVecPathGraph* self = KIVOLogMgr::LuaSetup<KIVOVecPathGraph>(state, "UN");
	if (!self) return 0;
	// The result is not passed on: a script learns of a refusal from the log, or from a node count
	// of 0.
	self->ReserveNodes(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOVecPathGraph::_setNeighbors(lua_State* L) {
	return WithNodePair(L, [](KIVOLuaState& state, KIVOVecPathGraph& self, uint32_t a, uint32_t b) {
		// Leaving out the fourth argument connects the pair; false parts it.
		self.SetNeighbors(a, b, state.ReadValue<bool>(4, true));
		return 0;
	});
}

int KIVOVecPathGraph::_setNode(lua_State* L) {
	return WithNode(L, [](KIVOLuaState& state, KIVOVecPathGraph& self, uint32_t id) {
		self.SetNode(id, state.GetVec3D<float>(3));
		return 0;
	});
}
