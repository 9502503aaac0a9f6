/*
 * Carries a rectangle, given relative to a parent's place, into world space for whoever asks. A
 * script links the parent's transform to INHERIT_LOC; each node update copies the place out of
 * that link, and GetRect adds it to the stored rectangle. A change to the rectangle therefore
 * counts at once, a move of the parent only after the next update.
 */
#include "kivo-sim/scene/KIVOCameraAnchor2D.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/scene/KIVOTransformBase.h"

KIVOCameraAnchor2D::KIVOCameraAnchor2D() {
	SimpleRTTI<KIVONode>(this);
	mRect.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

KIVOLuaClass* KIVOCameraAnchor2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOCameraAnchor2D>::Get();
}

void KIVOCameraAnchor2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOCameraAnchor2D>::Get()->FinishRegistration();
}

void KIVOCameraAnchor2D::OnNodeUpdate() {
	// without a parent the last place stays
	const QXMetaAffine3D<float>* parent =
		GetLinkedValue<QXMetaAffine3D<float>*>(KIVOCameraAnchor2DAttr::Pack(INHERIT_LOC), nullptr);
	// Only the translation is taken: the parent's rotation and scale leave the rectangle's size
	// and axes alone.
	if (parent) mLoc = parent->GetTranslation();
}

QXMetaRect<float> KIVOCameraAnchor2D::GetRect() const {
	QXMetaRect<float> rect = mRect;
	// A rectangle from -10 to 10 on both axes, with the parent at 100, 50, becomes 90 to 110 by 40
	// to 60.
	rect.Offset(mLoc.x, mLoc.y);
	rect.Bless();
	return rect;
}

void KIVOCameraAnchor2D::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
}

void KIVOCameraAnchor2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	// instances see the constant; the class table does not hold it
	state.SetField(-1, "INHERIT_LOC", KIVOCameraAnchor2DAttr::Pack(INHERIT_LOC));
	const luaL_Reg methods[] = {
		{"setParent", _setParent},
		{"setRect", _setRect},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOCameraAnchor2D::_setParent(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraAnchor2D* self = KIVOLogMgr::LuaSetup<KIVOCameraAnchor2D>(state, "U");
	if (!self) return 0;
	self->SetAttrLink(KIVOCameraAnchor2DAttr::Pack(INHERIT_LOC), state.GetLuaObject<KIVONode>(2, true),
		KIVOTransformBase::KIVOTransformBaseAttr::Pack(KIVOTransformBase::TRANSFORM_TRAIT));
	return 0;
}

int KIVOCameraAnchor2D::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraAnchor2D* self = KIVOLogMgr::LuaSetup<KIVOCameraAnchor2D>(state, "UNNNN");
	if (!self) return 0;
	self->mRect = state.GetRect<float>(2);
	return 0;
}
