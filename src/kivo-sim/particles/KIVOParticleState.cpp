/*
 * Takes particles through one stage of their life: started with a random term and mass, moved by
 * the forces each step, drawn by the render script and the plugin, then passed to the next state
 * or ended. Advance does the work of a step for one particle; StepParticle calls it once and
 * StepParticles along a run of list neighbours in the same state, so their render script can run
 * in batches. Each particle holds a reference to its state, so a state may be destroyed as its
 * last particle leaves it. The init and render scripts have a batch each, owned by the state.
 */
#include "kivo-sim/particles/KIVOParticleState.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/particles/KIVOParticleForce.h"
#include "kivo-sim/particles/KIVOParticlePlugin.h"
#include "kivo-sim/particles/KIVOParticleScript.h"
#include "qx-util/maths/QXFloat.h"
#include "qx-util/maths/QXMetaVec3D.h"

KIVOParticleState::KIVOParticleState() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOParticleState::~KIVOParticleState() {
	ClearForces();
	mInit.Set(*this, nullptr);
	mRender.Set(*this, nullptr);
	mPlugin.Set(*this, nullptr);
	mNext.Set(*this, nullptr);
}

KIVOLuaClass* KIVOParticleState::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticleState>::Get();
}

void KIVOParticleState::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticleState>::Get()->FinishRegistration();
}

void KIVOParticleState::ClearForces() {
	// Swapped out first, so mForces is already empty should an unpin lead back into this state.
	std::vector<KIVOParticleForce*> forces;
	forces.swap(mForces);
	for (KIVOParticleForce* force : forces) UnpinObject(force);
}

void KIVOParticleState::PushForce(KIVOParticleForce* force) {
	if (!force) return;
	// One pin for each entry: a force pushed twice is pinned twice, acts twice and is unpinned
	// twice by ClearForces.
	PinObject(force);
	mForces.push_back(force);
}

// The range is read when a particle starts, so a change leaves the particles already in this state
// as they are. The same goes for SetTerm.
void KIVOParticleState::SetMass(float minimum, float maximum) {
	mMassMin = minimum;
	mMassMax = maximum;
}

void KIVOParticleState::SetTerm(float minimum, float maximum) {
	mTermMin = minimum;
	mTermMax = maximum;
}

void KIVOParticleState::SetInitScript(KIVOParticleScript* script) {
	// Compiling here fixes the script: instructions added to it afterwards have no effect.
	if (script) script->Compile();
	mInit.Set(*this, script);
	// A new script at the old one's address, decoded once as the old one was, would match both of
	// Fit's tests and run in rows laid out for the old program.
	mInitBatch.Forget();
}

void KIVOParticleState::SetRenderScript(KIVOParticleScript* script) {
	if (script) script->Compile();
	mRender.Set(*this, script);
	mRenderBatch.Forget();
}

void KIVOParticleState::SetPlugin(KIVOParticlePlugin* plugin) {
	mPlugin.Set(*this, plugin);
}

void KIVOParticleState::SetNext(KIVOParticleState* next) {
	mNext.Set(*this, next);
}

bool KIVOParticleState::PluginFits(const KIVOParticleSink& system) const {
	const uint32_t size = system.GetParticleSize();
	// The first four registers are position and speed, the rest the plugin's. A particle of 10
	// leaves 6, so a plugin of size 6 fits and one of 7 does not; fewer than 4 leave none.
	const int64_t userRegisters = size >= 4 ? static_cast<int64_t>(size) - 4 : 0;
	return mPlugin->GetSize() <= userRegisters;
}

void KIVOParticleState::StartParticle(KIVOParticleSink& system, KIVOParticle& particle) {
	// Runs at age 0 and before the term and mass are drawn. Nothing here resets the registers, so
	// a particle coming from another state keeps its position and speed unless the script or
	// plugin changes them.
	if (mInit) mInit->Execute(system, particle, 0.0f, 0.0f, mInitBatch);
	// a plugin reading more registers than the particle has would reach
	// into the next particle's
	if (mPlugin && particle.mData && PluginFits(system)) mPlugin->InitParticle(particle.mData, particle.mData + 4);

	particle.mAge = 0.0f;
	particle.mTerm = QXFloat::Rand(mTermMin, mTermMax);
	particle.mMass = QXFloat::Rand(mMassMin, mMassMax);

	// the particle holds its state: taken before the old one is let go, as
	// the old one may be this state
	AddRef();
	KIVOParticleState* previous = particle.mState;
	particle.mState = this;
	if (previous) previous->DropRef();
}

void KIVOParticleState::EndParticle(KIVOParticle& particle) {
	KIVOParticleState* state = particle.mState;
	// Cleared before the drop, which may destroy the state, so the particle is not left pointing
	// at it.
	particle.mState = nullptr;
	if (state) state->DropRef();
}

void KIVOParticleState::AccumulateForces(const float* registers, float mass, float* acceleration,
	float* offset) const {
	const QXMetaVec3D<float> loc(registers[0], registers[1], 0.0f);
	QXMetaVec3D<float> sumAcceleration(0.0f, 0.0f, 0.0f);
	QXMetaVec3D<float> sumOffset(0.0f, 0.0f, 0.0f);
	// The forces add to shared sums, all seeing the position from before the move; the z of both
	// sums is dropped.
	for (const KIVOParticleForce* force : mForces) force->Accumulate(loc, mass, sumAcceleration, sumOffset);
	acceleration[0] = sumAcceleration.x;
	acceleration[1] = sumAcceleration.y;
	offset[0] = sumOffset.x;
	offset[1] = sumOffset.y;
}

void KIVOParticleState::RenderPlugin(KIVOParticleSink& system, KIVOParticle& particle, float t0, float t1) {
	// A plugin that does not fit draws nothing. Otherwise it runs after the move and pushes one
	// sprite a step.
	if (!PluginFits(system)) return;
	float* registers = particle.mData;
	// the hook starts from a sprite drawn as a script's would be
	AKUParticleSprite sprite {registers[0], registers[1], 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1};
	mPlugin->RenderParticle(registers, registers + 4, sprite, t0, t1, particle.mTerm);
	system.PushSprite(sprite);
}

// Inline in both loops: a call a particle costs as much as its move.
inline bool KIVOParticleState::Advance(KIVOParticleSink& system, KIVOParticle& particle, float step, float damping,
	const KIVOParticleProgram* render, uint32_t width, uint32_t& lanes) {
	float* registers = particle.mData;
	// Without registers the particle does not age and is never over, so it stays in this state.
	if (!registers) return false;

	// a term of 0 lasts one step, from its start to its end
	const bool timeless = particle.mTerm == 0.0f;
	const float t0 = timeless ? 0.0f : particle.mAge / particle.mTerm;
	particle.mAge += step;
	// The clamp makes the last step end at exactly 1. With a term of 2 and a step of 0.25, age 0.5
	// gives t0 0.25 and t1 0.375; age 1.9 gives 0.95 and 1.
	if (particle.mAge > particle.mTerm) particle.mAge = particle.mTerm;
	const float t1 = timeless ? 1.0f : particle.mAge / particle.mTerm;

	// moved in scalars: vectors handed back through memory cost more than
	// the rest of the move
	float acceleration[2] = {0.0f, 0.0f};
	float offset[2] = {0.0f, 0.0f};
	if (!mForces.empty()) AccumulateForces(registers, particle.mMass, acceleration, offset);
	// Damping applies to the speed with this step's acceleration already in it: speed 10,
	// acceleration 4, step 0.5 and damping 0.5 give (10 + 2) * 0.5 = 6.
	const float dx = (registers[2] + (acceleration[0] * step)) * damping;
	const float dy = (registers[3] + (acceleration[1] * step)) * damping;
	// The position moves by the new speed. The offset shifts it without entering the speed: with
	// speed 6, offset 1 and step 0.5 it moves 3.5, and 6 is kept.
	registers[0] += (dx + offset[0]) * step;
	registers[1] += (dy + offset[1]) * step;
	registers[2] = dx;
	registers[3] = dy;

	if (render) {
		// The batch keeps a pointer to these registers, so they must stay in place until it runs.
		render->AddParticle(mRenderBatch, lanes++, registers, t0, t1);
		// At width 1 the script runs here, before the plugin draws the same particle.
		if (lanes == width) {
			render->RunBatch(mRenderBatch, lanes, system);
			lanes = 0;
		}
	}

	if (mPlugin) RenderPlugin(system, particle, t0, t1);

	return particle.mAge >= particle.mTerm;
}

void KIVOParticleState::Finish(KIVOParticleSink& system, KIVOParticle& particle) {
	if (mNext) {
		// Starting in the next state drops the particle's reference to this one, as EndParticle
		// does.
		mNext->StartParticle(system, particle);
	} else {
		EndParticle(particle);
	}
	// this state may be gone now: nothing of it is touched after
}

void KIVOParticleState::StepParticle(KIVOParticleSink& system, KIVOParticle& particle, float step) {
	// Without the clamp a strong damping would turn the speed round: 3 over a step of 0.5 gives
	// -0.5, held at 0.
	const float damping = QXFloat::Clamp(1.0f - (mDamping * step), 0.0f, 1.0f);
	const KIVOParticleProgram* render = mRender ? mRender->Prepare(system, mRenderBatch) : nullptr;
	uint32_t lanes = 0;
	// Width 1 has already run the batch inside Advance, so no lanes are left over here.
	if (Advance(system, particle, step, damping, render, 1, lanes)) Finish(system, particle);
}

// Steps from `first` along the list until a particle is over or the next one is not in this state.
// Returns the last particle stepped; `before` is the one stepped ahead of it, null when that was
// `first`.
KIVOParticle* KIVOParticleState::StepParticles(KIVOParticleSink& system, KIVOParticle& first, float step,
	KIVOParticle*& before) {
	const float damping = QXFloat::Clamp(1.0f - (mDamping * step), 0.0f, 1.0f);
	const KIVOParticleProgram* render = mRender ? mRender->Prepare(system, mRenderBatch) : nullptr;
	// the render script runs over batches of the run's particles; the
	// plugin draws after it particle by particle
	const uint32_t width = (render && !mPlugin) ? render->mWidth : 1;
	uint32_t lanes = 0;
	KIVOParticle* previous = nullptr;
	KIVOParticle* particle = &first;
	for (;;) {
		const bool over = Advance(system, *particle, step, damping, render, width, lanes);
		KIVOParticle* next = particle->mNext;
		const bool last = over || !next || next->mState != this;
		// the batch is done before a particle moves on: the next state's
		// scripts and draws come after this one's
		if (last && render) {
			// Runs what Advance left: of 150 particles at width 64, two full batches ran there and
			// 22 remain. After exactly 128 this passes 0 lanes.
			render->RunBatch(mRenderBatch, lanes, system);
			lanes = 0;
		}
		if (over) {
			before = previous;
			// The run stops at the first particle that is over, since this state may be gone after
			// Finish and the loop could not go on using it.
			Finish(system, *particle);
			return particle;
		}
		if (last) break;
		previous = particle;
		particle = next;
	}
	before = previous;
	return particle;
}

void KIVOParticleState::FillClassTable(KIVOLuaState&) {
}

void KIVOParticleState::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"clearForces", _clearForces},
		{"pushForce", _pushForce},
		{"setDamping", _setDamping},
		{"setInitScript", _setInitScript},
		{"setMass", _setMass},
		{"setNext", _setNext},
		{"setPlugin", _setPlugin},
		{"setRenderScript", _setRenderScript},
		{"setTerm", _setTerm},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticleState::_clearForces(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "U");
	if (!self) return 0;
	self->ClearForces();
	return 0;
}

int KIVOParticleState::_pushForce(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "UU");
	if (!self) return 0;
	self->PushForce(state.GetLuaObject<KIVOParticleForce>(2, true));
	return 0;
}

int KIVOParticleState::_setDamping(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "UN");
	if (!self) return 0;
	self->SetDamping(state.ReadValue<float>(2, 0.0f));
	return 0;
}

int KIVOParticleState::_setInitScript(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "U");
	if (!self) return 0;
	self->SetInitScript(state.GetLuaObject<KIVOParticleScript>(2, true));
	return 0;
}

int KIVOParticleState::_setMass(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "UN");
	if (!self) return 0;
	const float minimum = state.ReadValue<float>(2, 0.0f);
	// With one number both ends are the same: setMass(2) gives every particle started afterwards a
	// mass of 2.
	self->SetMass(minimum, state.ReadValue<float>(3, minimum));
	return 0;
}

int KIVOParticleState::_setNext(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "U");
	if (!self) return 0;
	self->SetNext(state.GetLuaObject<KIVOParticleState>(2, true));
	return 0;
}

int KIVOParticleState::_setPlugin(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "U");
	if (!self) return 0;
	self->SetPlugin(state.GetLuaObject<KIVOParticlePlugin>(2, true));
	return 0;
}

int KIVOParticleState::_setRenderScript(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "U");
	if (!self) return 0;
	self->SetRenderScript(state.GetLuaObject<KIVOParticleScript>(2, true));
	return 0;
}

int KIVOParticleState::_setTerm(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleState* self = KIVOLogMgr::LuaSetup<KIVOParticleState>(state, "UN");
	if (!self) return 0;
	// As for the mass, one number fixes the term; setTerm(0) makes a state that lasts a single
	// step.
	const float minimum = state.ReadValue<float>(2, 0.0f);
	self->SetTerm(minimum, state.ReadValue<float>(3, minimum));
	return 0;
}
