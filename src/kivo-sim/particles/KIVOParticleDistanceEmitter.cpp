/*
 * Releases surges along the path an emitter travels. Each step schedules a node update, which
 * measures the straight line from the last emission point and surges once for every random
 * interval that fits into it, moving that point along as it goes. A reset makes the next update
 * only record the place and draw an interval, so it must come before travel is counted.
 */
#include "kivo-sim/particles/KIVOParticleDistanceEmitter.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/particles/KIVOParticleSystem.h"
#include "qx-util/maths/QXDistance.h"
#include "qx-util/maths/QXFloat.h"

KIVOParticleDistanceEmitter::KIVOParticleDistanceEmitter() {
	SimpleRTTI<KIVOParticleEmitter>(this);
}

KIVOLuaClass* KIVOParticleDistanceEmitter::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticleDistanceEmitter>::Get();
}

void KIVOParticleDistanceEmitter::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticleDistanceEmitter>::Get()->FinishRegistration();
}

// The interval already drawn stays in force: the new range counts from the next draw, after a
// surge or a reset.
void KIVOParticleDistanceEmitter::SetDistance(float minimum, float maximum) {
	mMinDistance = minimum;
	mMaxDistance = maximum;
}

float KIVOParticleDistanceEmitter::RandomDistance() const {
	return QXFloat::Rand(mMinDistance, mMaxDistance);
}

void KIVOParticleDistanceEmitter::OnStep(float) {
	ScheduleUpdate();
}

// One surge around the last emission point, facing the way of travel.
void KIVOParticleDistanceEmitter::Surge(const QXMetaVec3D<float>& direction, const QXMetaVec3D<float>& worldLoc) {
	// The columns turn the emitter's y axis to the direction of travel and its x axis to the right
	// of it: moving along (1, 0), a local (0, 1) becomes (1, 0).
	QXMetaAffine3D<float> frame;
	frame.Ident();
	frame.m[QXMetaAffine3D<float>::C0_R0] = direction.y;
	frame.m[QXMetaAffine3D<float>::C0_R1] = -direction.x;
	frame.m[QXMetaAffine3D<float>::C1_R0] = direction.x;
	frame.m[QXMetaAffine3D<float>::C1_R1] = direction.y;
	frame.Append(mLocalToWorldMtx);

	// a deck's bounds callback, run as a push ends, may let go of the system
	// or give the emitter another one
	KIVOParticleSystem* system = mSystem.Get();
	if (!system) return;
	system->AddRef();
	const uint32_t count = RandomEmissionCount();
	// The limit is asked again on each pass, as a push can change it.
	for (uint32_t i = 0; i < system->SurgeLimit(count); ++i) {
		QXMetaVec3D<float> offset;
		QXMetaVec3D<float> velocity;
		RandomParticle(offset, velocity);
		frame.Transform(offset);
		frame.TransformVec(velocity);
		// Takes out the emitter's present place, which the frame brought in, and puts the last
		// emission point in its stead.
		system->PushParticle(offset.x + mLastEmission.x - worldLoc.x, offset.y + mLastEmission.y - worldLoc.y,
			velocity.x, velocity.y);
	}
	system->DropRef();
}

void KIVOParticleDistanceEmitter::OnNodeUpdate() {
	// a surge a script asked for goes out at the emitter's place
	KIVOParticleEmitter::OnNodeUpdate();
	// Travel without a system is not made up for later: the first update with one starts afresh.
	if (!mSystem) {
		mReset = true;
		return;
	}
	const QXMetaVec3D<float> worldLoc = mLocalToWorldMtx.GetTranslation();
	float distance = QXDistance::PointToPoint(worldLoc, mLastEmission);
	if (mReset) {
		mNextDistance = RandomDistance();
		mLastEmission = worldLoc;
		mReset = false;
		return;
	}
	if (!(mNextDistance > 0.0f && mNextDistance <= distance)) return;

	QXMetaVec3D<float> direction(worldLoc.x - mLastEmission.x, worldLoc.y - mLastEmission.y,
		worldLoc.z - mLastEmission.z);
	direction.NormSafe();
	// With intervals of 10 and a move of 25 from 0, surges go out at 0 and 10; the last emission
	// point ends at 20 and the 5 left over count toward the next update.
	while (mNextDistance <= distance) {
		Surge(direction, worldLoc);
		mLastEmission.Init(mLastEmission.x + direction.x * mNextDistance, mLastEmission.y + direction.y * mNextDistance,
			mLastEmission.z + direction.z * mNextDistance);
		const float remaining = distance - mNextDistance;
		mNextDistance = RandomDistance();
		// a distance of 0 or less, or a move so long the step no longer
		// shortens it, would surge for ever: the due surge went out, stop
		if (!(mNextDistance > 0.0f) || !(remaining < distance)) break;
		distance = remaining;
	}
}

void KIVOParticleDistanceEmitter::FillInterfaceTable(KIVOLuaState& state) {
	KIVOParticleEmitter::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reset", _reset},
		{"setDistance", _setDistance},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticleDistanceEmitter::_reset(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleDistanceEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleDistanceEmitter>(state, "U");
	if (!self) return 0;
	self->Reset();
	return 0;
}

int KIVOParticleDistanceEmitter::_setDistance(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleDistanceEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleDistanceEmitter>(state, "UN");
	if (!self) return 0;
	// A single number serves as both ends, giving a fixed interval.
	const float minimum = state.ReadValue<float>(2, 0.0f);
	self->SetDistance(minimum, state.ReadValue<float>(3, minimum));
	return 0;
}
