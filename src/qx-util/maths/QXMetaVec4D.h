#ifndef QX_META_VEC4D_H
#define QX_META_VEC4D_H

// Homogeneous point, transformed and projected by 4x4 matrices.
template <typename TYPE>
class QXMetaVec4D {
public:
	TYPE x;
	TYPE y;
	TYPE z;
	TYPE w;

	QXMetaVec4D() {}
	QXMetaVec4D(TYPE xValue, TYPE yValue, TYPE zValue, TYPE wValue) : x(xValue), y(yValue), z(zValue), w(wValue) {}
};

#endif
