#ifndef KIVO_VEC_PATH_GRAPH_H
#define KIVO_VEC_PATH_GRAPH_H

#include "kivo-sim/decks/KIVOPathGraph.h"
#include "qx-util/containers/QXLeanArray.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cstdint>

// Points placed by scripts and the pairs of them that connect: steps and
// estimates are straight 3D distances. Terrain plays no part.
class KIVOVecPathGraph : public KIVOPathGraph {
public:
	KIVOVecPathGraph();
	~KIVOVecPathGraph() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOVecPathGraph"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// count nodes at the origin, none connected. A count whose count x
	// count flags cannot be held is refused, with a message, and leaves
	// the graph empty.
	bool ReserveNodes(uint32_t count);
	uint32_t GetNodeCount() const { return mNodes.Size(); }
	void SetNode(uint32_t id, const QXMetaVec3D<float>& position);
	QXMetaVec3D<float> GetNode(uint32_t id) const;
	// Both ways; (a, a) is one flag.
	void SetNeighbors(uint32_t a, uint32_t b, bool value);
	bool AreNeighbors(uint32_t a, uint32_t b) const;

	void ExpandNeighbors(KIVOPathFinder& finder, uint32_t nodeID) override;

private:
	size_t FlagIndex(uint32_t a, uint32_t b) const { return (static_cast<size_t>(a) * mNodes.Size()) + b; }

	static int _areNeighbors(lua_State* L);
	static int _getNode(lua_State* L);
	static int _getNodeCount(lua_State* L);
	static int _reserveNodes(lua_State* L);
	static int _setNeighbors(lua_State* L);
	static int _setNode(lua_State* L);

	QXLeanArray<QXMetaVec3D<float>> mNodes;
	QXLeanArray<bool> mNeighbors;
};

#endif
