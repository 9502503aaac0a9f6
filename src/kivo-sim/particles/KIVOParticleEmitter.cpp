/*
 * Holds the random ranges of an emitter and pushes its particles into a system. A surge is only
 * counted when asked for; the node update brings the transform up to date and then pushes the
 * count, so particles start from the emitter's current place. Each particle gets a random offset
 * from the shape and a random velocity, both drawn in local space and then taken to world space.
 * The Lua functions at the end fill the ranges.
 */
#include "kivo-sim/particles/KIVOParticleEmitter.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/particles/KIVOParticleSystem.h"
#include "qx-util/maths/QXAngleMath.h"
#include "qx-util/maths/QXFloat.h"

// Both bases are entered by hand, as the emitter is a transform and an action at once.
KIVOParticleEmitter::KIVOParticleEmitter() {
	BeginRTTI<KIVOParticleEmitter>(this);
	ExtendRTTI<KIVOTransform>(this);
	ExtendRTTI<KIVOAction>(this);
	EndRTTI();
}

KIVOParticleEmitter::~KIVOParticleEmitter() {
	mSystem.Set(*this, nullptr);
}

// No Lua class at this level: a concrete emitter overrides this with its own.
KIVOLuaClass* KIVOParticleEmitter::GetLuaClass() {
	return nullptr;
}

void KIVOParticleEmitter::SetSystem(KIVOParticleSystem* system) {
	mSystem.Set(*this, system);
}

void KIVOParticleEmitter::SetAngle(float minimum, float maximum) {
	mMinAngle = minimum;
	mMaxAngle = maximum;
}

void KIVOParticleEmitter::SetEmission(uint32_t minimum, uint32_t maximum) {
	mMinEmission = minimum;
	mMaxEmission = maximum;
}

void KIVOParticleEmitter::SetMagnitude(float minimum, float maximum) {
	mMinMagnitude = minimum;
	mMaxMagnitude = maximum;
}

// Also selects the circle, unlike SetRect, whose caller has to set the shape.
void KIVOParticleEmitter::SetRadius(float minimum, float maximum) {
	mShape = CIRCLE;
	mMinRadius = minimum;
	mMaxRadius = maximum;
}

void KIVOParticleEmitter::QueueSurge(uint32_t count) {
	// Added in 64 bits so that the sum stops at the largest count: 4294967290 pending and 10 more
	// give 4294967295, not 4.
	const uint64_t pending = static_cast<uint64_t>(mPendingSurge) + count;
	mPendingSurge = pending > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pending);
	ScheduleUpdate();
}

uint32_t KIVOParticleEmitter::RandomEmissionCount() const {
	return QXFloat::ToIndex(QXFloat::Rand(static_cast<float>(mMinEmission), static_cast<float>(mMaxEmission)));
}

// Angles are in degrees. The angle is drawn before the length; swapping the two would change the
// results of a given random sequence.
QXMetaVec3D<float> KIVOParticleEmitter::RandomVector(float minAngle, float maxAngle, float minLength,
	float maxLength) {
	const float angle = QXFloat::Rand(minAngle, maxAngle) * QXAngleMath::kRadiansPerDegree;
	const float length = QXFloat::Rand(minLength, maxLength);
	return QXMetaVec3D<float>(QXAngleMath::Cosine(angle) * length, QXAngleMath::Sine(angle) * length, 0.0f);
}

// Both results are in the emitter's local space, for the caller to transform. A point, or an
// unknown shape, puts every particle at the origin.
void KIVOParticleEmitter::RandomParticle(QXMetaVec3D<float>& offset, QXMetaVec3D<float>& direction) const {
	switch (mShape) {
		case CIRCLE:
			offset = RandomVector(0.0f, 360.0f, mMinRadius, mMaxRadius);
			break;
		case RECT: {
			const float x = QXFloat::Rand(mRect.xMin, mRect.xMax);
			const float y = QXFloat::Rand(mRect.yMin, mRect.yMax);
			offset.Init(x, y, 0.0f);
			break;
		}
		default:
			offset.Init(0.0f, 0.0f, 0.0f);
			break;
	}
	direction = RandomVector(mMinAngle, mMaxAngle, mMinMagnitude, mMaxMagnitude);
}

void KIVOParticleEmitter::EmitPendingSurge() {
	// Taken and cleared before any push, so a surge queued during the pushes is kept for the next
	// update. With no system the count is dropped, not saved up.
	const uint32_t count = mPendingSurge;
	mPendingSurge = 0;
	KIVOParticleSystem* system = mSystem.Get();
	if (!system) return;
	// a deck's bounds callback, run as a push ends, may let go of the system
	system->AddRef();
	// Asked on every pass, since the limit may move as particles go in.
	for (uint32_t i = 0; i < system->SurgeLimit(count); ++i) {
		QXMetaVec3D<float> offset;
		QXMetaVec3D<float> direction;
		RandomParticle(offset, direction);
		// The offset takes the emitter's translation; the velocity goes through TransformVec, as a
		// direction must not depend on where the emitter stands.
		mLocalToWorldMtx.Transform(offset);
		mLocalToWorldMtx.TransformVec(direction);
		// a refused push refuses the rest too
		if (!system->PushParticle(offset.x, offset.y, direction.x, direction.y)) break;
	}
	system->DropRef();
}

void KIVOParticleEmitter::OnNodeUpdate() {
	// Must come first: the surge reads the matrix this call refreshes.
	KIVOTransform::OnNodeUpdate();
	EmitPendingSurge();
}

void KIVOParticleEmitter::FillClassTable(KIVOLuaState& state) {
	KIVOTransform::FillClassTable(state);
	KIVOAction::FillClassTable(state);
}

void KIVOParticleEmitter::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTransform::FillInterfaceTable(state);
	KIVOAction::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setAngle", _setAngle},
		{"setEmission", _setEmission},
		{"setMagnitude", _setMagnitude},
		{"setRadius", _setRadius},
		{"setRect", _setRect},
		{"setSystem", _setSystem},
		{"surge", _surge},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticleEmitter::_setAngle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleEmitter>(state, "UNN");
	if (!self) return 0;
	self->SetAngle(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 360.0f));
	return 0;
}

int KIVOParticleEmitter::_setEmission(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleEmitter>(state, "UN");
	if (!self) return 0;
	// One number fixes the count: setEmission(5) is a range of 5 to 5.
	const uint32_t minimum = state.ReadValue<uint32_t>(2, 1);
	self->SetEmission(minimum, state.ReadValue<uint32_t>(3, minimum));
	return 0;
}

int KIVOParticleEmitter::_setMagnitude(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleEmitter>(state, "UN");
	if (!self) return 0;
	const float minimum = state.ReadValue<float>(2, 1.0f);
	self->SetMagnitude(minimum, state.ReadValue<float>(3, minimum));
	return 0;
}

int KIVOParticleEmitter::_setRadius(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleEmitter>(state, "UN");
	if (!self) return 0;
	// One number is the outer radius, so setRadius(10) covers the disc from 0 to 10, while
	// setRadius(5, 10) leaves a hole in the middle.
	if (state.HasNumberAt(3)) {
		self->SetRadius(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	} else {
		self->SetRadius(0.0f, state.ReadValue<float>(2, 0.0f));
	}
	return 0;
}

int KIVOParticleEmitter::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleEmitter>(state, "UNNNN");
	if (!self) return 0;
	QXMetaRect<float> rect = state.GetRect<float>(2);
	rect.Bless();
	self->SetRect(rect);
	// SetRect alone stores the rectangle but leaves the emitter drawing from its former shape.
	self->SetShapeID(RECT);
	return 0;
}

int KIVOParticleEmitter::_setSystem(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleEmitter>(state, "UU");
	if (!self) return 0;
	self->SetSystem(state.GetLuaObject<KIVOParticleSystem>(2, true));
	return 0;
}

int KIVOParticleEmitter::_surge(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleEmitter>(state, "U");
	if (!self) return 0;
	// drawn whether or not a count is given, so the draws stay in step
	const uint32_t drawn = self->RandomEmissionCount();
	// The drawn count is used only when the script gave none.
	self->QueueSurge(state.ReadValue<uint32_t>(2, drawn));
	return 0;
}
