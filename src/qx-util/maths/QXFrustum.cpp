#include "qx-util/maths/QXFrustum.h"

#include "qx-util/maths/QXDistance.h"
#include "qx-util/maths/QXIntersection.h"

#include <cmath>

namespace {

// Clip-space corners: near face (z = -1) first, then the far face.
const float CLIP_CORNERS[QXFrustum::TOTAL_CORNERS][3] = {
	{-1.0f, 1.0f, -1.0f},
	{1.0f, 1.0f, -1.0f},
	{1.0f, -1.0f, -1.0f},
	{-1.0f, -1.0f, -1.0f},
	{-1.0f, 1.0f, 1.0f},
	{1.0f, 1.0f, 1.0f},
	{1.0f, -1.0f, 1.0f},
	{-1.0f, -1.0f, 1.0f},
};

// Corner triples whose winding makes the normals point out of the volume
// for a projection that reverses orientation, as Ortho and Perspective do.
const int PLANE_CORNERS[QXFrustum::TOTAL_PLANES][3] = {
	{0, 4, 7},  // left
	{2, 6, 5},  // right
	{1, 5, 4},  // top
	{3, 7, 6},  // bottom
	{1, 0, 3},  // near
	{4, 5, 6},  // far
};

// Each face's four corners in order around it, and the corner through which
// its plane's distance from the origin is taken. Same order as the planes.
struct Face {
	int corners[4];
	int measuredCorner;
};

const Face FACES[QXFrustum::TOTAL_PLANES] = {
	{{0, 4, 7, 3}, 0},
	{{1, 5, 6, 2}, 2},
	{{0, 4, 5, 1}, 0},
	{{3, 7, 6, 2}, 2},
	{{0, 1, 2, 3}, 0},
	{{4, 5, 6, 7}, 4},
};

// The order in which CullsBox tries the planes.
const int CULL_ORDER[QXFrustum::TOTAL_PLANES] = {
	QXFrustum::NEAR_PLANE,
	QXFrustum::FAR_PLANE,
	QXFrustum::LEFT_PLANE,
	QXFrustum::RIGHT_PLANE,
	QXFrustum::TOP_PLANE,
	QXFrustum::BOTTOM_PLANE,
};

const int EDGES[12][2] = {
	{0, 4}, {1, 5}, {2, 6}, {3, 7},
	{0, 1}, {1, 2}, {2, 3}, {3, 0},
	{4, 5}, {5, 6}, {6, 7}, {7, 4},
};

// Bretschneider's formula for the quadrilateral a, b, c, d.
double QuadArea(const QXMetaVec3D<float>& a, const QXMetaVec3D<float>& b, const QXMetaVec3D<float>& c, const QXMetaVec3D<float>& d) {
	double p = QXDistance::PointToPoint(a, b);
	double q = QXDistance::PointToPoint(b, c);
	double r = QXDistance::PointToPoint(c, d);
	double s = QXDistance::PointToPoint(d, a);
	double e = QXDistance::PointToPoint(a, c);
	double f = QXDistance::PointToPoint(b, d);
	double h = (p + q + r + s) / 2.0;
	return sqrt(((h - p) * (h - q) * (h - r) * (h - s)) - (0.25 * ((p * r) + (q * s) + (e * f)) * ((p * r) + (q * s) - (e * f))));
}

} // namespace

QXFrustum::QXFrustum() : usePlanes(false) {
	const QXMetaVec3D<float> origin(0.0f, 0.0f, 0.0f);
	for (QXMetaVec3D<float>& corner : corners) corner = origin;
	bounds.Init(origin);
	for (ZKPlane3D& plane : planes) {
		plane.normal = origin;
		plane.distance = 0.0f;
	}
}

void QXFrustum::Init(const QXMetaMatrix4x4<float>& inverseViewProj) {
	for (int i = 0; i < TOTAL_CORNERS; ++i) {
		corners[i].Init(CLIP_CORNERS[i][0], CLIP_CORNERS[i][1], CLIP_CORNERS[i][2]);
		inverseViewProj.Project(corners[i]);
	}

	bounds.Init(corners[0]);
	for (int i = 1; i < TOTAL_CORNERS; ++i) bounds.Grow(corners[i]);

	for (int i = 0; i < TOTAL_PLANES; ++i) {
		planes[i].Init(corners[PLANE_CORNERS[i][0]], corners[PLANE_CORNERS[i][1]], corners[PLANE_CORNERS[i][2]]);
	}

	// Signed volume by the divergence theorem: positive while the normals
	// point out of the volume.
	double volume = 0.0;
	for (int i = 0; i < TOTAL_PLANES; ++i) {
		const int* face = FACES[i].corners;
		double area = QuadArea(corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]);
		volume += static_cast<double>(planes[i].normal.Dot(corners[FACES[i].measuredCorner])) * area;
	}
	volume /= 3.0;

	// A mirrored view (an odd number of negative scales) winds the corner
	// triples the other way: the normals point into the volume and the volume
	// comes out negative. Turn the planes around so that "outside" stays the
	// positive side, and measure the volume without its sign.
	if (volume < 0.0) {
		for (ZKPlane3D& plane : planes) {
			plane.normal.Scale(-1.0f);
			plane.distance = -plane.distance;
		}
		volume = -volume;
	}

	// A view that fills its bounds (orthographic, axis-aligned) is culled by
	// the bounds alone; decided here once rather than per box.
	usePlanes = (volume / static_cast<double>(bounds.Volume())) < 0.95;
}

bool QXFrustum::CullsBox(const QXBox& box) const {
	if (!box.Overlap(bounds)) return true;
	if (usePlanes) {
		for (int plane : CULL_ORDER) {
			if (QXIntersection::BoxSideOfPlane(box, planes[plane]) == 1) return true;
		}
	}
	return false;
}

bool QXFrustum::GetSectionRect(const QXMetaAffine3D<float>& matrix, QXMetaRect<float>& rect) const {
	QXMetaVec3D<float> moved[TOTAL_CORNERS];
	for (int i = 0; i < TOTAL_CORNERS; ++i) {
		moved[i] = corners[i];
		matrix.Transform(moved[i]);
	}

	int hits = 0;
	for (const int* edge : EDGES) {
		const QXMetaVec3D<float>& start = moved[edge[0]];
		QXMetaVec3D<float> delta = moved[edge[1]];
		delta.Sub(start);
		if (delta.z == 0.0f) continue;

		// a start exactly on z = 0 gives t = 0 and is left to the edge ending there
		float t = start.z / -delta.z;
		if ((t <= 0.0f) || (t > 1.0f)) continue;

		QXMetaVec2D<float> hit(start.x + (delta.x * t), start.y + (delta.y * t));
		if (hits == 0) {
			rect.Init(hit);
		} else {
			rect.Grow(hit);
		}
		++hits;
	}
	return hits > 0;
}
