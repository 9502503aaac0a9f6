#ifndef KIVO_CELL_COORD_H
#define KIVO_CELL_COORD_H

#include "qx-util/maths/QXMetaVec2D.h"

// Integer cell coordinate of a grid, 0-based; (-1, -1) names no cell.
class KIVOCellCoord : public QXMetaVec2D<int> {
public:
	KIVOCellCoord() : QXMetaVec2D<int>(-1, -1) {}
	KIVOCellCoord(int xValue, int yValue) : QXMetaVec2D<int>(xValue, yValue) {}
};

#endif
