/*
 * Declares an emitter that keeps a running clock and the time its next surge is due.
 */
#ifndef KIVO_PARTICLE_TIMED_EMITTER_H
#define KIVO_PARTICLE_TIMED_EMITTER_H

#include "kivo-sim/particles/KIVOParticleEmitter.h"

// An emitter that surges at random intervals of time while it runs.
class KIVOParticleTimedEmitter : public KIVOParticleEmitter {
public:
	KIVOParticleTimedEmitter();
	~KIVOParticleTimedEmitter() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleTimedEmitter"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	void OnStep(float step) override;
	static void RegisterLuaType();

	void SetFrequency(float minimum, float maximum);
	float GetTime() const { return mTime; }

private:
	static int _setFrequency(lua_State* L);

	float mTime = 0.0f;
	// Starts at zero, so the first step with a system surges without waiting out an interval.
	float mNextSurgeTime = 0.0f;
	// Bounds of the random wait between surges, in step time; equal values make it regular.
	float mMinFrequency = 1.0f;
	float mMaxFrequency = 1.0f;
};

#endif
