#ifndef KIVO_PATH_GRAPH_H
#define KIVO_PATH_GRAPH_H

#include "kivo-core/KIVOLuaObject.h"

#include <cstdint>

class KIVOPathFinder;

// What a path finder searches: integer node ids and, for each node the
// finder expands, the neighbours offered back to it with their step costs
// and estimates. Scripts never make one of these itself.
class KIVOPathGraph : public virtual KIVOLuaObject {
public:
	KIVOPathGraph();
	~KIVOPathGraph() override;

	const char* TypeName() const override { return "KIVOPathGraph"; }

	// Offers each admitted neighbour of the node once through the finder's
	// OpenState, its step cost times the G weight and its estimate times
	// the H weight, and never a node the finder has listed.
	virtual void ExpandNeighbors(KIVOPathFinder& finder, uint32_t nodeID) = 0;
};

#endif
