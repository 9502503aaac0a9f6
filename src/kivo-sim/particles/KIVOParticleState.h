#ifndef KIVO_PARTICLE_STATE_H
#define KIVO_PARTICLE_STATE_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/particles/KIVOParticle.h"
#include "kivo-sim/particles/KIVOParticleProgram.h"
#include "kivo-sim/particles/KIVOParticleScript.h"

#include <vector>

class KIVOParticleForce;
class KIVOParticlePlugin;

// One phase of a particle's life: its term and mass, the forces and damping
// that move it, the scripts and plugin that set it up and draw it, and the
// state it moves on to.
class KIVOParticleState : public virtual KIVOLuaObject {
public:
	KIVOParticleState();
	~KIVOParticleState() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleState"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Moves the particle into this state (its registers kept).
	void StartParticle(KIVOParticleSink& system, KIVOParticle& particle);
	// Ages and moves the particle by one step, draws it, and moves it on
	// or ends it once its term is over. May drop this state's last reference.
	void StepParticle(KIVOParticleSink& system, KIVOParticle& particle, float step);
	// Steps `first` and the particles linked after it while they are in this
	// state, each as StepParticle would, what they share settled once. The
	// run ends with a particle whose term is over (moved on or ended) or
	// before one in another state. Returns the last particle stepped and
	// sets `before` to the one before it (null when that is `first`).
	KIVOParticle* StepParticles(KIVOParticleSink& system, KIVOParticle& first, float step, KIVOParticle*& before);
	// Ends a particle wherever it is, letting go of its state.
	static void EndParticle(KIVOParticle& particle);

	void ClearForces();
	void PushForce(KIVOParticleForce* force);
	void SetDamping(float damping) { mDamping = damping; }
	void SetMass(float minimum, float maximum);
	void SetTerm(float minimum, float maximum);
	// Compiles the script first; null clears.
	void SetInitScript(KIVOParticleScript* script);
	void SetRenderScript(KIVOParticleScript* script);
	void SetPlugin(KIVOParticlePlugin* plugin);
	void SetNext(KIVOParticleState* next);
	KIVOParticleState* GetNext() { return mNext.Get(); }

private:
	// Whether the plugin's registers fit in the particle's user registers.
	bool PluginFits(const KIVOParticleSink& system) const;
	// The acceleration and offset of every force on a particle at x and y
	// (registers 0 and 1). Kept out of the step, whose common case has none.
	__attribute__((noinline)) void AccumulateForces(const float* registers, float mass, float* acceleration,
		float* offset) const;
	// One particle's age and move, with the damping factor of its run; the
	// particle joins the render program's batch of `lanes` so far, run once
	// `width` are in, and the plugin draws it. Whether its term is over.
	bool Advance(KIVOParticleSink& system, KIVOParticle& particle, float step, float damping,
		const KIVOParticleProgram* render, uint32_t width, uint32_t& lanes);
	// Moves on or ends a particle whose term is over. May drop this state's
	// last reference.
	void Finish(KIVOParticleSink& system, KIVOParticle& particle);
	// The plugin's render hook and the sprite it fills, when the plugin fits.
	__attribute__((noinline)) void RenderPlugin(KIVOParticleSink& system, KIVOParticle& particle, float t0,
		float t1);

	static int _clearForces(lua_State* L);
	static int _pushForce(lua_State* L);
	static int _setDamping(lua_State* L);
	static int _setInitScript(lua_State* L);
	static int _setMass(lua_State* L);
	static int _setNext(lua_State* L);
	static int _setPlugin(lua_State* L);
	static int _setRenderScript(lua_State* L);
	static int _setTerm(lua_State* L);

	std::vector<KIVOParticleForce*> mForces; // each entry pinned
	float mMassMin = 1.0f;
	float mMassMax = 1.0f;
	float mTermMin = 1.0f;
	float mTermMax = 1.0f;
	float mDamping = 0.0f;
	KIVOLuaSharedPtr<KIVOParticleScript> mInit;
	KIVOLuaSharedPtr<KIVOParticleScript> mRender;
	// the lanes each script runs its batches in
	KIVOParticleProgram::Batch mInitBatch;
	KIVOParticleProgram::Batch mRenderBatch;
	KIVOLuaSharedPtr<KIVOParticlePlugin> mPlugin;
	KIVOLuaSharedPtr<KIVOParticleState> mNext;
};

#endif
