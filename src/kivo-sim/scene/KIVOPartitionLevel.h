#ifndef KIVO_PARTITION_LEVEL_H
#define KIVO_PARTITION_LEVEL_H

#include "kivo-sim/decks/KIVOGridSpace.h"
#include "kivo-sim/scene/KIVOPartitionCell.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstdint>

// One loose grid of square cells. A prop is filed in the cell holding the
// centre of its bounds and is at most one cell wide, so it reaches at most
// half a cell into the neighbours: queries widen by that much. The grid
// wraps, so far-apart props may share a cell; every query still tests each
// prop's own bounds.
class KIVOPartitionLevel {
public:
	// Above this many cells a level stays unset instead of asking for gigabytes.
	static constexpr uint32_t MAX_CELLS = 1 << 22;

	KIVOPartitionLevel() {}
	KIVOPartitionLevel(const KIVOPartitionLevel&) = delete;
	KIVOPartitionLevel& operator=(const KIVOPartitionLevel&) = delete;

	// False, leaving the level unset, for a size that can hold no prop or
	// cells that cannot be had.
	bool Init(float cellSize, uint32_t width, uint32_t height);
	void Clear();
	void MoveAllTo(KIVOPartitionCell& cell, KIVOPartitionLevel* level);
	KIVOPartitionCell& CellForProp(const KIVOProp& prop, uint32_t plane);
	void FileProp(KIVOProp& prop, uint32_t plane);

	void GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
		const QXMetaVec3D<float>& point, uint32_t plane, uint32_t mask);
	void GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
		const QXMetaVec3D<float>& origin, const QXMetaVec3D<float>& direction, uint32_t mask);
	void GatherByBox(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded, const QXBox& box,
		uint32_t plane, uint32_t mask);
	void GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
		const QXFrustum& frustum, uint32_t plane, uint32_t mask);

	// Unset levels (cell size 0) are never chosen nor visited.
	bool IsSet() const { return mCellSize > 0.0f; }
	float GetCellSize() const { return mCellSize; }
	const KIVOGridSpace& GetGrid() const { return mGrid; }
	uint32_t CountProps() const;

	// A point's column and row on the plane: x, y for XY; x, z for XZ; z, y
	// for YZ, the order boxes give their rectangles in.
	static void ProjectPoint(const QXMetaVec3D<float>& point, uint32_t plane, float& column, float& row);

private:
	template <typename VISIT>
	void VisitCellsInRect(const QXMetaRect<float>& rect, VISIT visit);

	KIVOGridSpace mGrid;
	QXLeanArray<KIVOPartitionCell> mCells;
	float mCellSize = 0.0f;
};

#endif
