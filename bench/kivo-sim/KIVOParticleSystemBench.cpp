// Particles stepped by a render script against the same work written as a
// plain C++ loop, in one binary so one run gives the ratio: 100,000 particles
// under a state with no forces, each step integrating them and running a
// six-instruction render script (one sprite) into a ring; the reference does
// the same integration and operations over structs and writes the same
// sprite records to a ring of its own. Bounds are off on both sides.

#include "BenchEngineState.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/particles/KIVOParticleSystem.h"
#include "kivo-sim/sim/AKUSim.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/maths/QXFloat.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <vector>

namespace {

const int kParticles = 100000;
const float kStep = 1.0f / 60.0f;
const float kTerm = 1e6f; // no particle ends while measured

// A deck of one unit item that draws nothing: only the ring is measured.
class BenchDeck : public KIVODeck {
public:
	BenchDeck() { SimpleRTTI<KIVODeck>(this); }
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<BenchDeck>::Get(); }
	const char* TypeName() const override { return "BenchDeck"; }

protected:
	QXBox ComputeDeckBounds() override { return UnitBox(); }
	QXBox ComputeItemBounds(uint32_t) override { return UnitBox(); }

private:
	static QXBox UnitBox() {
		QXBox box;
		box.Init(-0.5f, 0.5f, 0.5f, -0.5f, 0.0f, 0.0f);
		return box;
	}
};

KIVOParticleSystem* BenchSystem() {
	static lua_State* const L = MakeBenchEngineState(AKUSimSetupContext);
	SelectBenchEngineState(L);
	static KIVOParticleSystem* const system = [] {
		KIVOScopedLuaState state(L);
		(new BenchDeck())->PushToLua(state);
		lua_setglobal(L, "deck");
		const char* script =
			"local S = KIVOParticleScript\n"
			"local r = S.new()\n"
			"r:sprite()\n"
			"r:time(S.packReg(1))\n"
			"r:ease(S.SPRITE_OPACITY, S.packConst(1), S.packConst(0), KIVOEaseType.LINEAR)\n"
			"r:mul(S.SPRITE_X_SCL, S.packReg(1), S.packConst(2))\n"
			"r:set(S.SPRITE_Y_SCL, S.SPRITE_X_SCL)\n"
			"r:add(S.SPRITE_ROT, S.PARTICLE_X, S.PARTICLE_Y)\n"
			"local st = KIVOParticleState.new() st:setTerm(1e6) st:setRenderScript(r)\n"
			"sys = KIVOParticleSystem.new() sys:setDeck(deck)\n"
			"sys:reserveStates(1) sys:setState(1, st)\n"
			"sys:reserveParticles(N, 1) sys:reserveSprites(N)\n"
			"for i = 1, N do sys:pushParticle(i % 100, i % 37, 1, -1) end\n";
		lua_pushinteger(L, kParticles);
		lua_setglobal(L, "N");
		if (luaL_dostring(L, script) != 0) fprintf(stderr, "%s\n", lua_tostring(L, -1));
		lua_getglobal(L, "sys");
		return state.GetLuaObject<KIVOParticleSystem>(-1, false);
	}();
	return system;
}

void BM_ParticlesFromScript(benchmark::State& state) {
	KIVOParticleSystem* system = BenchSystem();
	for (auto _ : state) {
		system->OnStep(kStep);
		benchmark::DoNotOptimize(system->GetSpriteTop());
	}
	state.SetItemsProcessed(state.iterations() * kParticles);
}

struct PlainParticle {
	float mAge;
	float mTerm;
	float mX;
	float mY;
	float mDX;
	float mDY;
	float mT;
};

void BM_ParticlesPlain(benchmark::State& state) {
	std::vector<PlainParticle> particles(kParticles);
	for (int i = 0; i < kParticles; ++i) {
		particles[i] = {0.0f, kTerm, static_cast<float>(i % 100), static_cast<float>(i % 37), 1.0f, -1.0f, 0.0f};
	}
	std::vector<AKUParticleSprite> ring(kParticles);
	const uint32_t capacity = static_cast<uint32_t>(ring.size());
	uint32_t top = 0;
	// a setting, as the state's is, not a constant folded away
	float damping = 0.0f;
	benchmark::DoNotOptimize(damping);
	for (auto _ : state) {
		top = 0;
		for (PlainParticle& particle : particles) {
			const float t0 = particle.mAge / particle.mTerm;
			particle.mAge += kStep;
			if (particle.mAge > particle.mTerm) particle.mAge = particle.mTerm;
			const float t1 = particle.mAge / particle.mTerm;
			benchmark::DoNotOptimize(t0);
			const float keep = QXFloat::Clamp(1.0f - (damping * kStep), 0.0f, 1.0f);
			particle.mDX *= keep;
			particle.mDY *= keep;
			particle.mX += particle.mDX * kStep;
			particle.mY += particle.mDY * kStep;

			particle.mT = t1;
			const float opacity = QXEase::Blend(QXEase::LINEAR, 1.0f, 0.0f, t1);
			const float scale = particle.mT * 2.0f;
			// the ring wraps once full, as the system's does
			AKUParticleSprite& sprite = ring[top < capacity ? top : top % capacity];
			sprite.mXLoc = particle.mX;
			sprite.mYLoc = particle.mY;
			sprite.mZRot = particle.mX + particle.mY;
			sprite.mXScl = scale;
			sprite.mYScl = scale;
			sprite.mRed = opacity;
			sprite.mGreen = opacity;
			sprite.mBlue = opacity;
			sprite.mAlpha = opacity;
			sprite.mGfxID = QXFloat::ToInt(1.0f);
			++top;
			// a particle whose term is over ends
			if (particle.mAge >= particle.mTerm) particle.mAge = 0.0f;
		}
		benchmark::DoNotOptimize(ring.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kParticles);
}

} // namespace

BENCHMARK(BM_ParticlesFromScript)->Apply(FixedIterations);
BENCHMARK(BM_ParticlesPlain)->Apply(FixedIterations);
