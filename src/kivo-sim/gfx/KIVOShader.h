#ifndef KIVO_SHADER_H
#define KIVO_SHADER_H

#include "kivo-sim/gfx/KIVOGfxResource.h"
#include "qx-util/QXMetaMatrix4x4.h"

class KIVOTransformList;

// A GLSL program the device binds one at a time. The device pushes its
// final pen colour, its three vertex transforms and a prop's matrix palette
// into the bound shader through the three updates.
class KIVOShader : public KIVOGfxResource {
public:
	KIVOShader();
	~KIVOShader() override {}

	bool ApplyGfxState() override;
	const char* TypeName() const override { return "KIVOShader"; }

	virtual void UpdatePenColor(float r, float g, float b, float a);
	virtual void UpdatePipelineTransforms(const QXMetaMatrix4x4<float>& world, const QXMetaMatrix4x4<float>& view,
		const QXMetaMatrix4x4<float>& projection);
	virtual void UpdateWorldMatrixArray(KIVOTransformList* transforms);
};

#endif
