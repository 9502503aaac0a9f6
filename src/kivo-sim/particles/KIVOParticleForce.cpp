/*
 * Works out what one force does to one particle. The shape gives a push from the force's place and
 * the particle's, and the type then decides whether it is divided by mass, taken as it is, or
 * added to the offset instead of the acceleration. Accumulate only adds to what the caller passes
 * in, so several forces can be summed. It reads world values that the node update prepares, so a
 * changed vector counts only after that update.
 */
#include "kivo-sim/particles/KIVOParticleForce.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

KIVOParticleForce::KIVOParticleForce() {
	SimpleRTTI<KIVOTransform>(this);
}

KIVOLuaClass* KIVOParticleForce::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticleForce>::Get();
}

void KIVOParticleForce::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticleForce>::Get()->FinishRegistration();
}

void KIVOParticleForce::OnNodeUpdate() {
	KIVOTransform::OnNodeUpdate();
	// The local vector is kept, so each update starts from it and turns do not pile up.
	mWorldVec = mVec;
	mLocalToWorldMtx.TransformVec(mWorldVec);
}

void KIVOParticleForce::InitAttractor(float radius, float pull) {
	mShape = ATTRACTOR;
	mRadius = radius;
	mPull = pull;
}

void KIVOParticleForce::InitBasin(float radius, float pull) {
	mShape = BASIN;
	mRadius = radius;
	mPull = pull;
}

void KIVOParticleForce::InitLinear(float x, float y) {
	mShape = LINEAR;
	mVec.x = x;
	mVec.y = y;
}

// The magnitude shares mPull with the other shapes; the radius is left alone, as this shape has
// none.
void KIVOParticleForce::InitRadial(float magnitude) {
	mShape = RADIAL;
	mPull = magnitude;
}

void KIVOParticleForce::Accumulate(const QXMetaVec3D<float>& loc, float mass, QXMetaVec3D<float>& acceleration,
	QXMetaVec3D<float>& offset) const {
	const QXMetaVec3D<float> origin = mLocalToWorldMtx.GetTranslation();
	QXMetaVec3D<float> force(0.0f, 0.0f, 0.0f);
	switch (mShape) {
		case ATTRACTOR:
		case BASIN: {
			// a radius of 0 would divide the push into infinities that then
			// stay in the particle's place for good: such a force has no reach
			if (mRadius == 0.0f) return;
			QXMetaVec3D<float> direction(origin.x - loc.x, origin.y - loc.y, origin.z - loc.z);
			// NormSafe gives the length from before the direction was normalised, which the
			// falloff needs.
			const float length = direction.NormSafe();
			const float scaled = length / mRadius;
			float strength;
			if (mShape == ATTRACTOR) {
				// Strongest at the centre and nothing from the radius on: radius 100, pull 8 and
				// distance 50 give 0.5 * 0.5 * 8 = 2.
				if (scaled > 1.0f) return;
				strength = (1.0f - scaled) * (1.0f - scaled) * mPull;
			} else {
				// Grows with distance and has no outer limit: radius 100 and pull 8 give 2 at
				// distance 50 but 32 at distance 200.
				strength = scaled * scaled * mPull;
			}
			force.Init(direction.x * strength, direction.y * strength, 0.0f);
			break;
		}
		case LINEAR:
			// The same push everywhere; the particle's place plays no part.
			force = mWorldVec;
			break;
		case RADIAL: {
			// Toward the force's place with the same strength at any distance; a negative
			// magnitude pushes away.
			QXMetaVec3D<float> direction(origin.x - loc.x, origin.y - loc.y, origin.z - loc.z);
			direction.NormSafe();
			force.Init(direction.x * mPull, direction.y * mPull, direction.z * mPull);
			break;
		}
		default:
			return;
	}
	// A push of 10 on a mass of 2 adds 5 as FORCE and 10 as GRAVITY. An unknown type adds nothing.
	switch (mType) {
		case FORCE:
			// a weightless particle would take an infinite push
			if (mass == 0.0f) return;
			acceleration.Init(acceleration.x + force.x / mass, acceleration.y + force.y / mass,
				acceleration.z + force.z / mass);
			break;
		case GRAVITY:
			acceleration.Init(acceleration.x + force.x, acceleration.y + force.y, acceleration.z + force.z);
			break;
		case OFFSET:
			offset.Init(offset.x + force.x, offset.y + force.y, offset.z + force.z);
			break;
	}
}

void KIVOParticleForce::FillClassTable(KIVOLuaState& state) {
	KIVOTransform::FillClassTable(state);
	// Only the types are published: scripts choose the shape through the init methods.
	state.SetField(-1, "FORCE", static_cast<uint32_t>(FORCE));
	state.SetField(-1, "GRAVITY", static_cast<uint32_t>(GRAVITY));
	state.SetField(-1, "OFFSET", static_cast<uint32_t>(OFFSET));
}

void KIVOParticleForce::FillInterfaceTable(KIVOLuaState& state) {
	KIVOTransform::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"initAttractor", _initAttractor},
		{"initBasin", _initBasin},
		{"initLinear", _initLinear},
		{"initRadial", _initRadial},
		{"setType", _setType},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticleForce::_initAttractor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleForce* self = KIVOLogMgr::LuaSetup<KIVOParticleForce>(state, "UNN");
	if (!self) return 0;
	self->InitAttractor(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	// The init methods set fields only, so each Lua wrapper schedules the update itself.
	self->ScheduleUpdate();
	return 0;
}

int KIVOParticleForce::_initBasin(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleForce* self = KIVOLogMgr::LuaSetup<KIVOParticleForce>(state, "UNN");
	if (!self) return 0;
	self->InitBasin(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	self->ScheduleUpdate();
	return 0;
}

int KIVOParticleForce::_initLinear(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleForce* self = KIVOLogMgr::LuaSetup<KIVOParticleForce>(state, "UNN");
	if (!self) return 0;
	self->InitLinear(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f));
	self->ScheduleUpdate();
	return 0;
}

int KIVOParticleForce::_initRadial(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleForce* self = KIVOLogMgr::LuaSetup<KIVOParticleForce>(state, "UN");
	if (!self) return 0;
	self->InitRadial(state.ReadValue<float>(2, 0.0f));
	self->ScheduleUpdate();
	return 0;
}

int KIVOParticleForce::_setType(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleForce* self = KIVOLogMgr::LuaSetup<KIVOParticleForce>(state, "UN");
	if (!self) return 0;
	// No update is needed, because Accumulate reads the type directly and no stored world value
	// depends on it.
	self->SetType(state.ReadValue<uint32_t>(2, self->mType));
	return 0;
}
