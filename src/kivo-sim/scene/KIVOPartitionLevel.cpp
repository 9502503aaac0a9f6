/*
 * Files props into a wrapping grid of square cells and finds the cells a query may touch. FileProp
 * projects the centre of a prop's bounds onto the plane and inserts the prop in the cell there;
 * point, box and frustum queries widen their search by half a cell and hand each cell the result
 * buffer to fill. Init has to succeed before a prop is filed, as CellForProp does not check IsSet.
 * A query has to name the plane the props were filed on, or it looks in the wrong cells.
 */
#include "kivo-sim/scene/KIVOPartitionLevel.h"

#include "kivo-sim/scene/KIVOProp.h"
#include "qx-util/maths/QXFrustum.h"

#include <algorithm>

void KIVOPartitionLevel::ProjectPoint(const QXMetaVec3D<float>& point, uint32_t plane, float& column, float& row) {
	switch (plane) {
		case QXBox::PLANE_XZ:
			column = point.x;
			row = point.z;
			break;
		case QXBox::PLANE_YZ:
			column = point.z;
			row = point.y;
			break;
		// Any plane value other than the two above is taken as XY.
		default:
			column = point.x;
			row = point.y;
			break;
	}
}

// The old grid is dropped first, so each failing return leaves the level unset.
bool KIVOPartitionLevel::Init(float cellSize, uint32_t width, uint32_t height) {
	mCellSize = 0.0f;
	mCells.Clear();
	mGrid.SetWidth(0);
	mGrid.SetHeight(0);

	// The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32.
	const uint64_t count = static_cast<uint64_t>(width) * height;
	// Written as a negated comparison so that a NaN cell size fails too.
	if (!(cellSize > 0.0f) || (count == 0) || (count > MAX_CELLS)) return false;
	if (!mCells.Init(static_cast<uint32_t>(count))) return false;

	mGrid.SetWidth(static_cast<int>(width));
	mGrid.SetHeight(static_cast<int>(height));
	mGrid.SetCellWidth(cellSize);
	mGrid.SetCellHeight(cellSize);
	// Set last, as IsSet goes by the cell size alone.
	mCellSize = cellSize;
	return true;
}

void KIVOPartitionLevel::Clear() {
	for (uint32_t i = 0; i < mCells.Size(); ++i) {
		mCells.Elem(i).Clear();
	}
}

void KIVOPartitionLevel::MoveAllTo(KIVOPartitionCell& cell, KIVOPartitionLevel* level) {
	for (uint32_t i = 0; i < mCells.Size(); ++i) {
		mCells.Elem(i).MoveAllTo(cell, level);
	}
}

uint32_t KIVOPartitionLevel::CountProps() const {
	uint32_t count = 0;
	for (uint32_t i = 0; i < mCells.Size(); ++i) {
		count += mCells.Elem(i).Count();
	}
	return count;
}

KIVOPartitionCell& KIVOPartitionLevel::CellForProp(const KIVOProp& prop, uint32_t plane) {
	QXMetaVec3D<float> center;
	prop.mBounds.GetCenter(center);
	float column;
	float row;
	ProjectPoint(center, plane, column, row);
	const KIVOCellCoord coord = mGrid.LocToCoord(column, row);
	return mCells.Elem(static_cast<uint32_t>(mGrid.GetCellAddr(coord.x, coord.y)));
}

void KIVOPartitionLevel::FileProp(KIVOProp& prop, uint32_t plane) {
	CellForProp(prop, plane).Insert(prop);
}

void KIVOPartitionLevel::GatherByPoint(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	const QXMetaVec3D<float>& point, uint32_t plane, uint32_t mask) {
	if (!IsSet()) return;
	float column;
	float row;
	ProjectPoint(point, plane, column, row);
	// With cells of 10 starting at 0 and a point at column 12, row 18, the search starts from 7
	// and 23, which is column 0 and row 2, and covers columns 0 and 1, rows 2 and 1.
	const float half = mCellSize * 0.5f;
	// the cells whose props may reach the point: its own, and the next
	// column and the row below when the point lies in their half
	const KIVOCellCoord first = mGrid.LocToCoord(column - half, row + half);
	const KIVOCellCoord corner = mGrid.WrapCoord(first.x, first.y);
	const int width = mGrid.GetWidth();
	const int height = mGrid.GetHeight();
	// On a grid one cell wide the second step would wrap onto the same cell and add its props
	// twice.
	const int columns = (width > 1) ? 2 : 1;
	const int rows = (height > 1) ? 2 : 1;
	// the corner is wrapped already: each step wraps on its own
	for (int y = 0; y < rows; ++y) {
		const int cellRow = (corner.y - y < 0) ? corner.y - y + height : corner.y - y;
		for (int x = 0; x < columns; ++x) {
			const int cellColumn = (corner.x + x == width) ? 0 : corner.x + x;
			const uint32_t addr = static_cast<uint32_t>(cellRow) * static_cast<uint32_t>(width) + static_cast<uint32_t>(cellColumn);
			mCells.Elem(addr).GatherByPoint(buffer, fill, excluded, point, mask);
		}
	}
}

// Goes through every cell, as there is no plane here to project the ray on.
void KIVOPartitionLevel::GatherByRay(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	const QXMetaVec3D<float>& origin, const QXMetaVec3D<float>& direction, uint32_t mask) {
	for (uint32_t i = 0; i < mCells.Size(); ++i) {
		mCells.Elem(i).GatherByRay(buffer, fill, excluded, origin, direction, mask);
	}
}

template <typename VISIT>
void KIVOPartitionLevel::VisitCellsInRect(const QXMetaRect<float>& rect, VISIT visit) {
	if (!IsSet()) return;
	const float half = mCellSize * 0.5f;
	const KIVOCellCoord first = mGrid.LocToCoord(rect.xMin - half, rect.yMin - half);
	const KIVOCellCoord last = mGrid.LocToCoord(rect.xMax + half, rect.yMax + half);
	const int width = mGrid.GetWidth();
	const int height = mGrid.GetHeight();
	// a rect wider than the grid visits each wrapped cell once
	const int columns = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(last.x) - first.x + 1, width));
	// Widened to 64 bits so that the difference cannot overflow. On a grid 8 high, rows -3 to 9
	// make 13 and are cut to 8; without the cut, wrapped rows would be visited again and their
	// props recorded twice.
	const int rows = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(last.y) - first.y + 1, height));
	const KIVOCellCoord start = mGrid.WrapCoord(first.x, first.y);
	// row by row from the wrapped first cell, each step wrapping on its own;
	// the next cell's props are asked for while this one's are tested
	int row = start.y;
	for (int y = 0; y < rows; ++y) {
		KIVOPartitionCell* rowCells = &mCells.Elem(static_cast<uint32_t>(row) * static_cast<uint32_t>(width));
		int column = start.x;
		int ahead = start.x;
		for (int x = 0; (x < 2) && (x < columns); ++x) {
			rowCells[ahead].Prefetch();
			ahead = (ahead + 1 == width) ? 0 : ahead + 1;
		}
		for (int x = 0; x < columns; ++x) {
			// The lookahead stays two cells in front: with 5 columns the loop above asks for cells
			// 0 and 1, and this one for 2, 3 and 4 while visiting 0, 1 and 2.
			if (x + 2 < columns) rowCells[ahead].Prefetch();
			ahead = (ahead + 1 == width) ? 0 : ahead + 1;
			visit(rowCells[column]);
			column = (column + 1 == width) ? 0 : column + 1;
		}
		row = (row + 1 == height) ? 0 : row + 1;
	}
}

void KIVOPartitionLevel::GatherByBox(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	const QXBox& box, uint32_t plane, uint32_t mask) {
	// The fill becomes a template argument of the cell's gather, so it is tested once per query
	// and not once per prop.
	WithPartitionFill(fill, [&](auto constant) {
		VisitCellsInRect(box.GetRect(plane), [&](KIVOPartitionCell& cell) {
			cell.GatherByBox<decltype(constant)::value>(buffer, excluded, box, mask);
		});
	});
}

// The cells come from the box around the frustum, so some may lie outside the frustum itself; the
// cell's gather gets the real frustum to test against.
void KIVOPartitionLevel::GatherByFrustum(KIVOPartitionResultBuffer& buffer, KIVOPartitionFill fill, KIVOProp* excluded,
	const QXFrustum& frustum, uint32_t plane, uint32_t mask) {
	VisitCellsInRect(frustum.bounds.GetRect(plane),
		[&](KIVOPartitionCell& cell) { cell.GatherByFrustum(buffer, fill, excluded, frustum, mask); });
}
