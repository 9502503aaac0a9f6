/*
 * Defines construction and destruction for the abstract base of searchable graphs.
 */
#include "kivo-sim/decks/KIVOPathGraph.h"

KIVOPathGraph::KIVOPathGraph() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOPathGraph::~KIVOPathGraph() {
}
