/*
 * Turns a window rectangle, a scale, a rotation and an offset into matrices between view space,
 * normalised device space and window pixels. ComputeWorldScale settles the pixels per unit for
 * both the projection and its inverse, and BuildWindowToWorld chains the steps back from a pixel
 * to the world. Nothing is cached, so the setters may come in any order and the next build sees
 * them all.
 */
#include "kivo-sim/scene/KIVOViewport.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/maths/QXAngleMath.h"

namespace {

// setScale and setSize check their numbers whatever the log manager says.
KIVOViewport* CheckedSelf(KIVOLuaState& state) {
	// Only the first two numbers are covered; the four-number form of setSize tests its other two
	// itself.
	if (!KIVOLogMgr::MatchMethodSignature<KIVOViewport>(state, "UNN")) return nullptr;
	return state.GetMethodSelf<KIVOViewport>();
}

} // namespace

KIVOViewport::KIVOViewport() {
	SimpleRTTI<KIVOLuaObject>(this);
	Init(0.0f, 0.0f, 1.0f, 1.0f);
}

KIVOLuaClass* KIVOViewport::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOViewport>::Get();
}

void KIVOViewport::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOViewport>::Get()->FinishRegistration();
}

void KIVOViewport::SetScale(float x, float y) {
	// The flags keep ComputeWorldScale from dividing by an axis given as 0. With SetScale(0, 480)
	// on a height of 960, only y counts and both axes get 2 pixels per unit.
	mXScale = x != 0.0f;
	mYScale = y != 0.0f;
	mScale.Init(x, y);
}

QXMetaVec2D<float> KIVOViewport::ComputeWorldScale() const {
	// A 960 by 640 rectangle with a scale of 320 by 320 gives 3 and 2. A negative scale stays
	// negative here and mirrors its axis.
	if (mXScale && mYScale) return QXMetaVec2D<float>(Width() / mScale.x, Height() / mScale.y);
	// one axis given: the other keeps its pixels per unit; none: pixels
	float scale = 1.0f;
	if (mXScale) scale = Width() / mScale.x;
	if (mYScale) scale = Height() / mScale.y;
	return QXMetaVec2D<float>(scale, scale);
}

void KIVOViewport::BuildProjection(QXMetaMatrix4x4<float>& out) const {
	const QXMetaVec2D<float> worldScale = ComputeWorldScale();
	// Rotation goes before the scale to normalised space: after it, a rectangle that is not square
	// would shear the turned picture.
	out.RotateZ(mRotation * -QXAngleMath::kRadiansPerDegree);
	QXMetaMatrix4x4<float> step;
	// Width 960 at 3 pixels per unit gives 2 / 960 * 3 = 0.00625, so x = 160 lands on the edge at
	// 1.
	step.Scale((2.0f / Width()) * worldScale.x, (2.0f / Height()) * worldScale.y, -1.0f);
	out.Append(step);
	// Coming last, the offset is in normalised units: 1 shifts the picture by half the rectangle.
	step.Translate(mOffset.x, mOffset.y, 0.0f);
	out.Append(step);
}

void KIVOViewport::BuildInverseProjection(QXMetaMatrix4x4<float>& out) const {
	const QXMetaVec2D<float> worldScale = ComputeWorldScale();
	// Undoes BuildProjection's steps in reverse order, so a change to one must be made in the
	// other. The z factor of -1 is its own inverse.
	out.Translate(-mOffset.x, -mOffset.y, 0.0f);
	QXMetaMatrix4x4<float> step;
	step.Scale(1.0f / ((2.0f / Width()) * worldScale.x), 1.0f / ((2.0f / Height()) * worldScale.y), -1.0f);
	out.Append(step);
	step.RotateZ(mRotation * QXAngleMath::kRadiansPerDegree);
	out.Append(step);
}

void KIVOViewport::BuildNormalizedToWindow(QXMetaMatrix4x4<float>& out) const {
	const float halfWidth = Width() * 0.5f;
	const float halfHeight = Height() * 0.5f;
	// Normalised y and window y run opposite ways, hence the minus. In a rectangle from 0, 0 to
	// 960, 640, the point -1, 1 becomes pixel 0, 0.
	out.Scale(halfWidth, -halfHeight, 1.0f);
	QXMetaMatrix4x4<float> step;
	step.Translate(xMin + halfWidth, yMin + halfHeight, 0.0f);
	out.Append(step);
}

void KIVOViewport::BuildWindowToWorld(const QXMetaMatrix4x4<float>& view, QXMetaMatrix4x4<float>& out) const {
	const float halfWidth = Width() * 0.5f;
	const float halfHeight = Height() * 0.5f;
	// These two steps undo BuildNormalizedToWindow: in a 960 by 640 rectangle at the origin, pixel
	// 960, 0 moves to 480, -320 and scales to 1, 1.
	out.Translate(-halfWidth - xMin, -halfHeight - yMin, 0.0f);
	QXMetaMatrix4x4<float> step;
	step.Scale(1.0f / halfWidth, -1.0f / halfHeight, 1.0f);
	out.Append(step);
	BuildInverseProjection(step);
	out.Append(step);
	// a singular view is appended as it is
	step.Inverse(view);
	out.Append(step);
}

void KIVOViewport::FillClassTable(KIVOLuaState&) {
}

void KIVOViewport::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"setOffset", _setOffset},
		{"setRotation", _setRotation},
		{"setScale", _setScale},
		{"setSize", _setSize},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOViewport::_setOffset(lua_State* L) {
	KIVOLuaState state(L);
	KIVOViewport* self = KIVOLogMgr::LuaSetup<KIVOViewport>(state, "UNN");
	if (!self) return 0;
	self->SetOffset(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	return 0;
}

int KIVOViewport::_setRotation(lua_State* L) {
	KIVOLuaState state(L);
	KIVOViewport* self = KIVOLogMgr::LuaSetup<KIVOViewport>(state, "U");
	if (!self) return 0;
	// Only self is required by the signature, so a call without an angle sets the rotation back to
	// 0.
	self->SetRotation(state.ReadValue<float>(2, 0.0f));
	return 0;
}

int KIVOViewport::_setScale(lua_State* L) {
	KIVOLuaState state(L);
	KIVOViewport* self = CheckedSelf(state);
	if (!self) return 0;
	self->SetScale(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	return 0;
}

// setSize(width, height) or setSize(xMin, yMin, xMax, yMax)
int KIVOViewport::_setSize(lua_State* L) {
	KIVOLuaState state(L);
	KIVOViewport* self = CheckedSelf(state);
	if (!self) return 0;
	// Both extra numbers must be there. With three, as in setSize(10, 20, 300), the last is
	// ignored and the size is 10 by 20.
	if (state.HasNumberAt(4) && state.HasNumberAt(5)) {
		const QXMetaRect<float> rect = state.GetRect<float>(2);
		self->Init(rect.xMin, rect.yMin, rect.xMax, rect.yMax);
	} else {
		self->Init(0.0f, 0.0f, state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	}
	return 0;
}
