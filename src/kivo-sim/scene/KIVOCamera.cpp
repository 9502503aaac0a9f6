/*
 * Turns a camera's transform and lens settings into view, billboard and projection matrices, and
 * lets scripts read and set the lens. The view and billboard come from the transform's matrices
 * alone, while the projection also needs the viewport's size, world scale, rotation and offset.
 * Most script getters and setters go through two small templates that check the object and pass
 * one number.
 */
#include "kivo-sim/scene/KIVOCamera.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/scene/KIVOViewport.h"
#include "qx-util/maths/QXAngleMath.h"

#include <cmath>

namespace {

// A getter of one number.
template <typename Read>
int PushNumber(lua_State* L, Read read) {
	KIVOLuaState state(L);
	KIVOCamera* self = KIVOLogMgr::LuaSetup<KIVOCamera>(state, "U");
	if (!self) return 0;
	state.Push(read(*self));
	return 1;
}

// A setter of one number with its default.
template <typename Write>
int SetNumber(lua_State* L, float fallback, Write write) {
	KIVOLuaState state(L);
	// Only the object is required, so a call without a number stores the fallback: setFarPlane()
	// puts the plane back at 10000.
	KIVOCamera* self = KIVOLogMgr::LuaSetup<KIVOCamera>(state, "U");
	if (!self) return 0;
	write(*self, state.ReadValue<float>(2, fallback));
	return 0;
}

} // namespace

KIVOCamera::KIVOCamera() {
	SimpleRTTI<KIVOTransform>(this);
}

KIVOLuaClass* KIVOCamera::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOCamera>::Get();
}

void KIVOCamera::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOCamera>::Get()->FinishRegistration();
}

void KIVOCamera::BuildView(QXMetaMatrix4x4<float>& out) const {
	out.Init(mWorldToLocalMtx);
}

// The camera's world matrix without its translation: what is drawn with it takes on the camera's
// orientation but keeps its own place.
void KIVOCamera::BuildBillboard(QXMetaMatrix4x4<float>& out) const {
	out.Init(mLocalToWorldMtx);
	out.m[QXMetaMatrix4x4<float>::C3_R0] = 0.0f;
	out.m[QXMetaMatrix4x4<float>::C3_R1] = 0.0f;
	out.m[QXMetaMatrix4x4<float>::C3_R2] = 0.0f;
}

// Composes the viewport's turn, the projection and the viewport's offset, in that order. The
// offset comes after the projection, so it shifts the picture equally at any depth.
void KIVOCamera::BuildProjection(const KIVOViewport& viewport, QXMetaMatrix4x4<float>& out) const {
	const float width = viewport.Width();
	const float height = viewport.Height();
	const QXMetaVec2D<float> worldScale = viewport.ComputeWorldScale();

	out.RotateZ(viewport.GetRotation() * -QXAngleMath::kRadiansPerDegree);
	QXMetaMatrix4x4<float> step;
	if (mOrtho) {
		// A width of 800 at a world scale of 2 gives 0.005, so 400 world units fill the clip range
		// of 2.
		step.Ortho((2.0f / width) * worldScale.x, (2.0f / height) * worldScale.y, mNearPlane, mFarPlane);
	} else {
		// the field of view spans the mean of the two sides in world units
		const float worldWidth = width / worldScale.x;
		const float worldHeight = height / worldScale.y;
		const float mean = (worldWidth + worldHeight) * 0.5f;
		const float cotangent = QXAngleMath::Cotangent((mFieldOfView * QXAngleMath::kRadiansPerDegree) / 2.0f);
		// Each side's factor uses the other side's length, which keeps the proportions. For 400 by
		// 200 world units and 60 degrees the mean is 300 and the cotangent 1.732, giving about
		// 1.155 across and 2.309 up; a square view gets the plain cotangent twice.
		step.Perspective((cotangent * worldHeight) / mean, (cotangent * worldWidth) / mean, mNearPlane, mFarPlane);
	}
	out.Append(step);
	const QXMetaVec2D<float>& offset = viewport.GetOffset();
	step.Translate(offset.x, offset.y, 0.0f);
	out.Append(step);
}

bool KIVOCamera::HasFiniteProjection() const {
	// Equal planes leave no depth range to divide by.
	if (!std::isfinite(mNearPlane) || !std::isfinite(mFarPlane) || !(mNearPlane != mFarPlane)) return false;
	if (mOrtho) return true;
	const float cotangent = QXAngleMath::Cotangent((mFieldOfView * QXAngleMath::kRadiansPerDegree) / 2.0f);
	// tan of a right angle comes out near 1e7, not infinite
	return std::isfinite(cotangent) && (std::fabs(cotangent) > 1e-6f);
}

QXMetaVec3D<float> KIVOCamera::GetHeading() const {
	// The camera looks along its local negative z. The result is normalised because the transform
	// may carry a scale.
	QXMetaVec3D<float> heading(0.0f, 0.0f, -1.0f);
	mLocalToWorldMtx.TransformVec(heading);
	heading.NormSafe();
	return heading;
}

void KIVOCamera::FillClassTable(KIVOLuaState& state) {
	KIVOTransform::FillClassTable(state);
}

void KIVOCamera::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTransform::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getFarPlane", _getFarPlane},
		{"getFieldOfView", _getFieldOfView},
		{"getFocalLength", _getFocalLength},
		{"getHeading", _getHeading},
		{"getNearPlane", _getNearPlane},
		{"setFarPlane", _setFarPlane},
		{"setFieldOfView", _setFieldOfView},
		{"setNearPlane", _setNearPlane},
		{"setOrtho", _setOrtho},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOCamera::_getFarPlane(lua_State* L) {
	return PushNumber(L, [](KIVOCamera& self) { return self.mFarPlane; });
}

int KIVOCamera::_getFieldOfView(lua_State* L) {
	return PushNumber(L, [](KIVOCamera& self) { return self.mFieldOfView; });
}

int KIVOCamera::_getFocalLength(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCamera* self = KIVOLogMgr::LuaSetup<KIVOCamera>(state, "UN");
	if (!self) return 0;
	const float width = state.ReadValue<float>(2, 0.0f);
	// The distance at which a span of this width just fills the field of view: 800 at 60 degrees
	// gives about 693.
	state.Push(width * QXAngleMath::Cotangent((self->mFieldOfView / 2.0f) * QXAngleMath::kRadiansPerDegree) * 0.5f);
	return 1;
}

int KIVOCamera::_getHeading(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCamera* self = KIVOLogMgr::LuaSetup<KIVOCamera>(state, "U");
	if (!self) return 0;
	return PushVec(state, self->GetHeading());
}

int KIVOCamera::_getNearPlane(lua_State* L) {
	return PushNumber(L, [](KIVOCamera& self) { return self.mNearPlane; });
}

int KIVOCamera::_setFarPlane(lua_State* L) {
	return SetNumber(L, 10000.0f, [](KIVOCamera& self, float value) { self.mFarPlane = value; });
}

int KIVOCamera::_setFieldOfView(lua_State* L) {
	return SetNumber(L, 60.0f, [](KIVOCamera& self, float value) { self.mFieldOfView = value; });
}

int KIVOCamera::_setNearPlane(lua_State* L) {
	return SetNumber(L, 1.0f, [](KIVOCamera& self, float value) { self.mNearPlane = value; });
}

int KIVOCamera::_setOrtho(lua_State* L) {
	KIVOLuaState state(L);
	KIVOCamera* self = KIVOLogMgr::LuaSetup<KIVOCamera>(state, "U");
	if (!self) return 0;
	// Called without an argument it switches to orthographic.
	self->mOrtho = state.ReadValue<bool>(2, true);
	return 0;
}
