#ifndef KIVO_RENDERABLE_H
#define KIVO_RENDERABLE_H

#include "kivo-core/KIVOLuaObject.h"

// What a frame buffer's render table can hold: props and layers draw
// themselves once when rendered.
class KIVORenderable : public virtual KIVOLuaObject {
public:
	KIVORenderable() { SimpleRTTI<KIVOLuaObject>(this); }
	~KIVORenderable() override {}

	virtual void Render() = 0;
};

#endif
