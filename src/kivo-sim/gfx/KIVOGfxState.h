#ifndef KIVO_GFX_STATE_H
#define KIVO_GFX_STATE_H

#include "kivo-core/KIVOLuaObject.h"

// Anything the graphics device can bind in one step (a texture, a set of
// textures, a shader).
class KIVOGfxState : public virtual KIVOLuaObject {
public:
	KIVOGfxState();
	// Binds this object into the device; false when nothing was bound.
	virtual bool ApplyGfxState() { return false; }
	~KIVOGfxState() override {}

	const char* TypeName() const override { return "KIVOGfxState"; }
};

#endif
