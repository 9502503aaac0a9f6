#ifndef KIVO_TEXTURE_BASE_H
#define KIVO_TEXTURE_BASE_H

#include "kivo-sim/gfx/KIVOGfxResource.h"

// Base of every texture: a graphics resource that binds itself alone on
// texture unit 0. The kinds of texture fill in the resource hooks.
class KIVOTextureBase : public KIVOGfxResource {
public:
	KIVOTextureBase();
	~KIVOTextureBase() override {}

	bool ApplyGfxState() override;
	const char* TypeName() const override { return "KIVOTextureBase"; }
};

#endif
