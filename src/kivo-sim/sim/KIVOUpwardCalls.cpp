/*
 * Answers questions about transform, color and render manager objects for code that holds just a
 * plain node or a Lua stack index, with a neutral result where the wanted object is absent.
 */
#include "kivo-sim/nodes/KIVOUpwardCalls.h"

#include "kivo-core/KIVOLuaState.h"
#include "kivo-sim/scene/KIVOColor.h"
#include "kivo-sim/scene/KIVORenderMgr.h"
#include "kivo-sim/scene/KIVOTransform.h"

float* KIVOUpwardCalls::TransformFloatField(KIVONode& node, uint32_t attrID) {
	return KIVOTransform::FindFloatField(node, attrID);
}

const QXMetaAffine3D<float>* KIVOUpwardCalls::TransformFromLua(KIVOLuaState& state, int index) {
	return KIVOTransform::LocalToWorldFromLua(state, index);
}

KIVONode* KIVOUpwardCalls::ColorNodeFromLua(KIVOLuaState& state, int index) {
	return state.GetLuaObject<KIVOColor>(index, true);
}

// A node that is no KIVOColor gives opaque white, which leaves a color unchanged when multiplied.
QXColorVec KIVOUpwardCalls::ColorNodeFinalColor(KIVONode& node) {
	const KIVOColor* color = static_cast<RTTIBase&>(node).AsType<KIVOColor>();
	return color ? color->GetFinalColor() : QXColorVec {1, 1, 1, 1};
}

uint32_t KIVOUpwardCalls::RenderCounter() {
	KIVORenderMgr* renderMgr = KIVORenderMgr::Find();
	return renderMgr ? renderMgr->GetRenderCounter() : 0;
}
