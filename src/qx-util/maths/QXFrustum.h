#ifndef QX_FRUSTUM_H
#define QX_FRUSTUM_H

#include "qx-util/maths/QXBox.h"
#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/maths/ZKPlane3D.h"

// The view volume: the clip-space cube carried back through the inverse of
// view x projection. Corners 0-3 are the near face, 4-7 the far face.
class QXFrustum {
public:
	enum {
		LEFT_PLANE = 0,
		RIGHT_PLANE,
		TOP_PLANE,
		BOTTOM_PLANE,
		NEAR_PLANE,
		FAR_PLANE,
		TOTAL_PLANES,
	};

	enum {
		TOTAL_CORNERS = 8,
	};

	QXBox bounds;
	QXMetaVec3D<float> corners[TOTAL_CORNERS];
	ZKPlane3D planes[TOTAL_PLANES];
	bool usePlanes;

	// A point at the origin until Init, which cuts no section: the graphics
	// device holds one before any layer has set a view.
	QXFrustum();

	void Init(const QXMetaMatrix4x4<float>& inverseViewProj);

	// True when the box is certainly outside the volume.
	bool CullsBox(const QXBox& box) const;

	// Where the volume, carried through the matrix, crosses the plane z = 0:
	// the bounds of the edge crossings. False, rect untouched, when none cross.
	bool GetSectionRect(const QXMetaAffine3D<float>& matrix, QXMetaRect<float>& rect) const;
};

#endif
