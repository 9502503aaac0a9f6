/*
 * Queues a surge whenever the emitter's own clock, advanced by OnStep, reaches a due time, then
 * draws the next due time at random from the range set by SetFrequency.
 */
#include "kivo-sim/particles/KIVOParticleTimedEmitter.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/maths/QXFloat.h"

KIVOParticleTimedEmitter::KIVOParticleTimedEmitter() {
	SimpleRTTI<KIVOParticleEmitter>(this);
}

KIVOLuaClass* KIVOParticleTimedEmitter::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticleTimedEmitter>::Get();
}

void KIVOParticleTimedEmitter::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticleTimedEmitter>::Get()->FinishRegistration();
}

// The values are intervals in the time units of step, not rates. A due time already drawn stands;
// the new range counts from the surge after it.
void KIVOParticleTimedEmitter::SetFrequency(float minimum, float maximum) {
	mMinFrequency = minimum;
	mMaxFrequency = maximum;
}

void KIVOParticleTimedEmitter::OnStep(float step) {
	mTime += step;
	// The clock has already moved on, so a surge that fell due without a system goes out on the
	// first step with one.
	if (!mSystem) return;
	// at most one surge a step, however long the step
	if (mTime >= mNextSurgeTime) {
		QueueSurge(RandomEmissionCount());
		mNextSurgeTime = mTime + QXFloat::Rand(mMinFrequency, mMaxFrequency);
	}
}

void KIVOParticleTimedEmitter::FillInterfaceTable(KIVOLuaState& state) {
	KIVOParticleEmitter::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"setFrequency", _setFrequency},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticleTimedEmitter::_setFrequency(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleTimedEmitter* self = KIVOLogMgr::LuaSetup<KIVOParticleTimedEmitter>(state, "UN");
	if (!self) return 0;
	const float minimum = state.ReadValue<float>(2, 1.0f);
	// A single argument gives a fixed interval.
	self->SetFrequency(minimum, state.ReadValue<float>(3, minimum));
	return 0;
}
