/*
 * Works out where a 2D camera should stand and how far it should zoom, then moves it there by a
 * share per step. Data runs through three stages: UpdateFit turns the anchors' joint rectangle
 * into a fit, UpdateTarget copies that fit or confines it to the bounds, and OnNodeUpdate eases
 * the camera towards the target. OnStep only schedules this update and activates the anchors. A
 * fit set by hand switches the anchor stage off, so that the next update does not overwrite it.
 * The first two stages need a viewport with area.
 */
#include "kivo-sim/scene/KIVOCameraFitter2D.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/scene/KIVOCameraAnchor2D.h"
#include "kivo-sim/scene/KIVOTransform.h"
#include "kivo-sim/scene/KIVOViewport.h"
#include "qx-util/maths/QXAngleMath.h"
#include "qx-util/maths/QXDistance.h"
#include "qx-util/maths/QXFloat.h"
#include "qx-util/maths/QXMetaAffine3D.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <cmath>

namespace {

// NaN fails the comparisons and infinity the finite checks, so callers can divide by the width of
// a rectangle that passes.
bool HasArea(const QXMetaRect<float>& rect) {
	const float width = rect.Width();
	const float height = rect.Height();
	return width > 0.0f && height > 0.0f && std::isfinite(width) && std::isfinite(height);
}

KIVOCameraFitter2D* Self(KIVOLuaState& state, const char* signature = "U") {
	return KIVOLogMgr::LuaSetup<KIVOCameraFitter2D>(state, signature);
}

} // namespace

KIVOCameraFitter2D::KIVOCameraFitter2D() {
	BeginRTTI<KIVOCameraFitter2D>(this);
	ExtendRTTI<KIVOAction>(this);
	ExtendRTTI<KIVONode>(this);
	EndRTTI();
	// until a script sets bounds they hold no area
	mBounds.Init(0.0f, 0.0f, 0.0f, 0.0f);
}

KIVOCameraFitter2D::~KIVOCameraFitter2D() {
	Clear();
}

KIVOLuaClass* KIVOCameraFitter2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOCameraFitter2D>::Get();
}

void KIVOCameraFitter2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOCameraFitter2D>::Get()->FinishRegistration();
}

void KIVOCameraFitter2D::AddAnchor(KIVOCameraAnchor2D& anchor) {
	// An anchor is pinned once however often it is inserted, so a single removal balances it.
	if (mAnchors.contains(&anchor)) return;
	PinObject(&anchor);
	mAnchors.insert(&anchor);
}

void KIVOCameraFitter2D::RemoveAnchor(KIVOCameraAnchor2D& anchor) {
	// An anchor that is not in the set holds no pin here, so it must not reach UnpinObject.
	if (!mAnchors.contains(&anchor)) return;
	// The entry goes before the pin, in case the pin was what kept the anchor alive; the set must
	// not be left with a dead pointer.
	mAnchors.erase(&anchor);
	UnpinObject(&anchor);
}

void KIVOCameraFitter2D::Clear() {
	// Taking the first entry anew each time means no iterator has to survive the erase or the
	// unpinning.
	while (!mAnchors.empty()) {
		KIVOCameraAnchor2D* anchor = *mAnchors.begin();
		mAnchors.erase(mAnchors.begin());
		UnpinObject(anchor);
	}
	mCamera.Set(*this, nullptr);
	mViewport.Set(*this, nullptr);
}

void KIVOCameraFitter2D::SetBounds(const QXMetaRect<float>& bounds) {
	mBounds = bounds;
	// Giving bounds also turns them on. Clearing the mode later leaves the rectangle stored, so
	// setting the mode again brings the same bounds back.
	mFittingMode |= FITTING_MODE_APPLY_BOUNDS;
}

void KIVOCameraFitter2D::SetFitLoc(float x, float y) {
	mFitLoc.x = x;
	mFitLoc.y = y;
	// With the anchors still applied, UpdateFit would replace this place at the next node update.
	// The anchors stay off until the mode is set again.
	mFittingMode &= ~FITTING_MODE_APPLY_ANCHORS;
	// The target is renewed at once rather than at the next node update, so a snap right after
	// this call already goes to the new place.
	UpdateTarget();
}

void KIVOCameraFitter2D::SetFitScale(float scale) {
	mFitScale = scale;
	mFittingMode &= ~FITTING_MODE_APPLY_ANCHORS;
	UpdateTarget();
}

// Treats the scale as a third axis, so place and zoom count together: a camera at 0, 0 with scale
// 1 and a target at 3, 0 with scale 5 are 5 apart. Zero can also mean that there is no camera.
float KIVOCameraFitter2D::GetFitDistance() {
	if (!mCamera) return 0.0f;
	const QXMetaVec3D<float>& loc = mCamera->GetLoc();
	return QXDistance::PointToPoint(QXMetaVec3D<float>(loc.x, loc.y, mCamera->GetScl().x),
		QXMetaVec3D<float>(mTargetLoc.x, mTargetLoc.y, mTargetScale));
}

bool KIVOCameraFitter2D::GetViewRect(QXMetaRect<float>& view) const {
	if (!mViewport) return false;
	QXMetaMatrix4x4<float> identity;
	identity.Ident();
	QXMetaMatrix4x4<float> windowToWorld;
	// The identity takes the place of the camera's matrices, so the result does not depend on
	// where the camera is now. Otherwise each fit would build on the one before it.
	mViewport->BuildWindowToWorld(identity, windowToWorld);
	view = mViewport->CopyRect();
	windowToWorld.Transform(view);
	// fits and targets are ratios to its width
	return HasArea(mViewport->CopyRect()) && HasArea(view);
}

QXMetaRect<float> KIVOCameraFitter2D::GetAnchorRect() const {
	QXMetaRect<float> rect;
	rect.Init(0.0f, 0.0f, 0.0f, 0.0f);
	bool first = true;
	for (KIVOCameraAnchor2D* anchor : mAnchors) {
		if (first) {
			// The first rectangle replaces the zero one instead of growing it, or the world origin
			// would be part of every fit.
			rect = anchor->GetRect();
			first = false;
		} else {
			rect.Grow(anchor->GetRect());
		}
	}
	if (mFittingMode & FITTING_MODE_APPLY_BOUNDS) mBounds.Clip(rect);
	// after the clip: the minimum may reach past the bounds
	if (mMin > 0.0f) {
		const float width = rect.Width();
		if (width < mMin) {
			// The missing width is split over both sides to keep the centre: with a minimum of
			// 100, a rectangle from 40 to 60 gains 40 on each side and runs from 0 to 100. The
			// height is treated the same way on its own.
			rect.xMin -= (mMin - width) * 0.5f;
			rect.xMax += (mMin - width) * 0.5f;
		}
		const float height = rect.Height();
		if (height < mMin) {
			rect.yMin -= (mMin - height) * 0.5f;
			rect.yMax += (mMin - height) * 0.5f;
		}
	}
	return rect;
}

void KIVOCameraFitter2D::UpdateFit() {
	// With the mode off or no anchors the last fit stays, whether it was set by hand or came from
	// an earlier update.
	if (!(mFittingMode & FITTING_MODE_APPLY_ANCHORS) || mAnchors.empty()) return;
	QXMetaRect<float> view;
	// a view without area keeps the fit it had
	if (!GetViewRect(view)) return;
	// Starts from the view so that the fit can be compared with it: one ratio of widths then
	// serves as the scale for both axes.
	QXMetaRect<float> fit = view;
	GetAnchorRect().FitOutside(fit);
	// A view 320 wide and a fit 640 wide give a scale of 2: the camera shows twice the width.
	mFitScale = fit.Width() / view.Width();
	fit.GetCenter(mFitLoc);
}

void KIVOCameraFitter2D::UpdateTarget() {
	QXMetaRect<float> view;
	// a view without area keeps the target it had
	if (!GetViewRect(view)) return;
	// Without bounds this copy is the whole result; with them both values are replaced below. The
	// fit itself is never changed here, so lifting the bounds brings it back at the next update.
	mTargetLoc = mFitLoc;
	mTargetScale = mFitScale;
	if (!(mFittingMode & FITTING_MODE_APPLY_BOUNDS)) return;

	// The camera's present rotation, in degrees, takes part in what it would show, so turning the
	// camera can move a bounded target although the fit stays the same.
	const float rotation = mCamera ? mCamera->GetRot().z : 0.0f;
	QXMetaAffine3D<float> cameraAtFit;
	cameraAtFit.ScRoTr(mFitScale, mFitScale, 1.0f, 0.0f, 0.0f, rotation * QXAngleMath::kRadiansPerDegree, mFitLoc.x, mFitLoc.y,
		0.0f);
	// what the camera would show at the fit, kept inside the bounds
	QXMetaRect<float> shown = view;
	cameraAtFit.Transform(shown);
	mBounds.ConstrainWithAspect(shown);
	// The scale is read back from the constrained rectangle. With a view 320 wide and a fit scale
	// of 2, an unrotated camera shows 640; if the bounds cut that to 480, the target scale becomes
	// 1.5.
	mTargetScale = shown.Width() / view.Width();
	shown.GetCenter(mTargetLoc);
}

void KIVOCameraFitter2D::SnapToTargetLoc(KIVOTransform& transform) const {
	transform.SetLoc(mTargetLoc);
	transform.ScheduleUpdate();
}

void KIVOCameraFitter2D::SnapToTargetScale(KIVOTransform& transform) const {
	// Both axes of the plane share one zoom, and depth stays unscaled.
	transform.SetScl(QXMetaVec3D<float>(mTargetScale, mTargetScale, 1.0f));
	transform.ScheduleUpdate();
}

// The step length is ignored, since the easing counts steps and not seconds. Nothing is computed
// here either: the anchors have to update first.
void KIVOCameraFitter2D::OnStep(float) {
	ScheduleUpdate();
	// anchors whose parents moved in this step update before the fitter reads them
	for (KIVOCameraAnchor2D* anchor : mAnchors) anchor->ActivateSource(*this);
}

void KIVOCameraFitter2D::OnNodeUpdate() {
	// The fit comes first because the target is made from it. Both run without a camera too, so
	// scripts can still read them or snap another transform.
	UpdateFit();
	UpdateTarget();
	if (!mCamera) return;
	// the damping is per step: 0.5 halves the remaining way each time
	const float share = 1.0f - QXFloat::Clamp(mDamper, 0.0f, 1.0f);
	// The whole place is read so that z is written back unchanged; only x and y ease.
	QXMetaVec3D<float> loc = mCamera->GetLoc();
	// The x scale stands for the zoom, and a different y scale is overwritten below.
	float scale = mCamera->GetScl().x;
	loc.x += (mTargetLoc.x - loc.x) * share;
	loc.y += (mTargetLoc.y - loc.y) * share;
	scale += (mTargetScale - scale) * share;
	mCamera->SetScl(QXMetaVec3D<float>(scale, scale, 1.0f));
	mCamera->SetLoc(loc);
	mCamera->ScheduleUpdate();
}

void KIVOCameraFitter2D::FillClassTable(KIVOLuaState& state) {
	KIVOAction::FillClassTable(state);
	KIVONode::FillClassTable(state);
}

void KIVOCameraFitter2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVOAction::FillInterfaceTable(state);
	KIVONode::FillInterfaceTable(state);
	// instances see the modes; the class table does not hold them
	state.SetField(-1, "FITTING_MODE_SEEK_LOC", static_cast<uint32_t>(FITTING_MODE_SEEK_LOC));
	state.SetField(-1, "FITTING_MODE_SEEK_SCALE", static_cast<uint32_t>(FITTING_MODE_SEEK_SCALE));
	state.SetField(-1, "FITTING_MODE_APPLY_ANCHORS", static_cast<uint32_t>(FITTING_MODE_APPLY_ANCHORS));
	state.SetField(-1, "FITTING_MODE_APPLY_BOUNDS", static_cast<uint32_t>(FITTING_MODE_APPLY_BOUNDS));
	state.SetField(-1, "FITTING_MODE_DEFAULT", static_cast<uint32_t>(FITTING_MODE_DEFAULT));
	state.SetField(-1, "FITTING_MODE_MASK", static_cast<uint32_t>(FITTING_MODE_MASK));
	const luaL_Reg methods[] = {
		{"clearAnchors", _clearAnchors},
		{"clearFitMode", _clearFitMode},
		{"getFitDistance", _getFitDistance},
		{"getFitLoc", _getFitLoc},
		{"getFitMode", _getFitMode},
		{"getFitScale", _getFitScale},
		{"getTargetLoc", _getTargetLoc},
		{"getTargetScale", _getTargetScale},
		{"insertAnchor", _insertAnchor},
		{"removeAnchor", _removeAnchor},
		{"setBounds", _setBounds},
		{"setCamera", _setCamera},
		{"setDamper", _setDamper},
		{"setFitLoc", _setFitLoc},
		{"setFitMode", _setFitMode},
		{"setFitScale", _setFitScale},
		{"setMin", _setMin},
		{"setViewport", _setViewport},
		{"snapToTarget", _snapToTarget},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

//================================================================//
// script methods
//================================================================//

int KIVOCameraFitter2D::_clearAnchors(lua_State* L) {
	KIVOLuaState state(L);
	if (KIVOCameraFitter2D* self = Self(state)) self->Clear();
	return 0;
}

int KIVOCameraFitter2D::_clearFitMode(lua_State* L) {
	KIVOLuaState state(L);
	// Without an argument the full mask is used, which clears every mode.
	if (KIVOCameraFitter2D* self = Self(state)) self->ClearFitMode(state.ReadValue<uint32_t>(2, FITTING_MODE_MASK));
	return 0;
}

int KIVOCameraFitter2D::_getFitDistance(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	state.Push(self->GetFitDistance());
	return 1;
}

int KIVOCameraFitter2D::_getFitLoc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	state.Push(self->mFitLoc.x);
	state.Push(self->mFitLoc.y);
	return 2;
}

int KIVOCameraFitter2D::_getFitMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	state.Push(self->mFittingMode);
	return 1;
}

int KIVOCameraFitter2D::_getFitScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	state.Push(self->mFitScale);
	return 1;
}

int KIVOCameraFitter2D::_getTargetLoc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	state.Push(self->mTargetLoc.x);
	state.Push(self->mTargetLoc.y);
	return 2;
}

int KIVOCameraFitter2D::_getTargetScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	state.Push(self->mTargetScale);
	return 1;
}

int KIVOCameraFitter2D::_insertAnchor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state, "UU");
	if (!self) return 0;
	if (KIVOCameraAnchor2D* anchor = state.GetLuaObject<KIVOCameraAnchor2D>(2, true)) self->AddAnchor(*anchor);
	return 0;
}

int KIVOCameraFitter2D::_removeAnchor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state, "UU");
	if (!self) return 0;
	if (KIVOCameraAnchor2D* anchor = state.GetLuaObject<KIVOCameraAnchor2D>(2, true)) self->RemoveAnchor(*anchor);
	return 0;
}

int KIVOCameraFitter2D::_setBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	// Anything but four numbers, or no argument at all, switches the bounds off.
	if (state.MatchSignature(2, "NNNN", true)) {
		self->SetBounds(state.GetRect<float>(2));
	} else {
		self->ClearFitMode(FITTING_MODE_APPLY_BOUNDS);
	}
	return 0;
}

int KIVOCameraFitter2D::_setCamera(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	self->SetCamera(state.GetLuaObject<KIVOTransform>(2, true));
	return 0;
}

int KIVOCameraFitter2D::_setDamper(lua_State* L) {
	KIVOLuaState state(L);
	if (KIVOCameraFitter2D* self = Self(state)) self->SetDamper(state.ReadValue<float>(2, 0.0f));
	return 0;
}

int KIVOCameraFitter2D::_setFitLoc(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	// This has to come before the snap, which reads the target that the call renews, confined to
	// the bounds when they are on.
	self->SetFitLoc(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	// only the place snaps
	if (state.ReadValue<bool>(4, false) && self->mCamera) self->SnapToTargetLoc(*self->mCamera);
	return 0;
}

int KIVOCameraFitter2D::_setFitMode(lua_State* L) {
	KIVOLuaState state(L);
	// The bits are added to those already set. The default of 7 turns the anchors back on after a
	// manual fit and leaves the bounds bit as it is.
	if (KIVOCameraFitter2D* self = Self(state)) self->SetFitMode(state.ReadValue<uint32_t>(2, FITTING_MODE_DEFAULT));
	return 0;
}

int KIVOCameraFitter2D::_setFitScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	// As with the place, the target is renewed before the snap reads it, so the scale that snaps
	// may be smaller than the one asked for when bounds apply.
	self->SetFitScale(state.ReadValue<float>(2, 1.0f));
	// only the scale snaps
	if (state.ReadValue<bool>(3, false) && self->mCamera) self->SnapToTargetScale(*self->mCamera);
	return 0;
}

int KIVOCameraFitter2D::_setMin(lua_State* L) {
	KIVOLuaState state(L);
	// The default of 0 switches the minimum off.
	if (KIVOCameraFitter2D* self = Self(state)) self->SetMin(state.ReadValue<float>(2, 0.0f));
	return 0;
}

int KIVOCameraFitter2D::_setViewport(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	self->SetViewport(state.GetLuaObject<KIVOViewport>(2, true));
	return 0;
}

int KIVOCameraFitter2D::_snapToTarget(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCameraFitter2D* self = Self(state);
	if (!self) return 0;
	KIVOTransform* transform = state.GetLuaObject<KIVOTransform>(2, true);
	// A transform passed by the script goes before the fitter's own camera.
	if (!transform) transform = self->mCamera;
	if (!transform) return 0;
	// Uses the target as last worked out; anchors that have moved since then do not count until
	// the next node update.
	self->SnapToTargetLoc(*transform);
	self->SnapToTargetScale(*transform);
	return 0;
}
