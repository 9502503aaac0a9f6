#ifndef KIVO_MATRIX_LIST_H
#define KIVO_MATRIX_LIST_H

#include "qx-util/maths/QXMetaAffine3D.h"

#include <cstdint>

// World matrices slot by slot, as a shader's matrix palette takes them. The
// lists that hold them (a list of transforms) live above the graphics.
class KIVOMatrixList {
public:
	virtual uint32_t GetMatrixCount() const = 0;
	// Null for an empty slot or an index past the slots.
	virtual const QXMetaAffine3D<float>* GetMatrix(uint32_t index) const = 0;

protected:
	~KIVOMatrixList() = default;
};

#endif
