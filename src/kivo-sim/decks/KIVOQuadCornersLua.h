#ifndef KIVO_QUAD_CORNERS_LUA_H
#define KIVO_QUAD_CORNERS_LUA_H

#include "kivo-core/KIVOLuaState.h"
#include "qx-util/maths/QXMetaVec2D.h"

// Four brush corners from the eight script numbers starting at index (x and
// y of corner 0 first); missing numbers read as 0.
struct KIVOQuadCornersLua {
	QXMetaVec2D<float> mCorners[4];

	KIVOQuadCornersLua(const KIVOLuaState& state, int index) {
		for (int i = 0; i < 4; ++i) {
			mCorners[i].Init(state.ReadValue<float>(index + 2 * i, 0), state.ReadValue<float>(index + 2 * i + 1, 0));
		}
	}
};

#endif
