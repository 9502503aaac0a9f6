#include "kivo-sim/gfx/KIVOShader.h"

#include "kivo-sim/gfx/KIVOGfxDevice.h"

KIVOShader::KIVOShader() {
	SimpleRTTI<KIVOGfxResource>(this);
}

bool KIVOShader::ApplyGfxState() {
	KIVOGfxDevice::Get()->BindShader(this);
	return true;
}

void KIVOShader::UpdatePenColor(float, float, float, float) {}

void KIVOShader::UpdatePipelineTransforms(const QXMetaMatrix4x4<float>&, const QXMetaMatrix4x4<float>&, const QXMetaMatrix4x4<float>&) {}

void KIVOShader::UpdateWorldMatrixArray(KIVOTransformList*) {}
