#include "ParticleTestFixtures.h"

#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/particles/KIVOParticleCallbackPlugin.h"
#include "kivo-sim/particles/KIVOParticleState.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// States, scripts and forces made by Lua, stepped here on one particle.
class ParticleStateTest : public ::testing::Test {
protected:
	// a particle holds its state, as a system's do until they end
	~ParticleStateTest() override { KIVOParticleState::EndParticle(mSink.mParticle); }

	KIVOParticleState* MakeState(const std::string& setup) {
		EXPECT_EQ(mContext.Run("S = KIVOParticleScript st = KIVOParticleState.new() " + setup), 0) << setup;
		KIVONodeMgr::Get()->Update();
		return GlobalObject<KIVOParticleState>("st");
	}

	void Start(KIVOParticleState& state, float x, float y, float dx, float dy) {
		float* registers = mSink.Registers();
		registers[0] = x;
		registers[1] = y;
		registers[2] = dx;
		registers[3] = dy;
		state.StartParticle(mSink, mSink.mParticle);
	}

	void Step(float step) {
		ASSERT_NE(mSink.mParticle.mState, nullptr);
		mSink.mParticle.mState->StepParticle(mSink, mSink.mParticle, step);
	}

	SimTestContext mContext;
	RecordingParticleSink mSink {8};
};

} // namespace

TEST_F(ParticleStateTest, ANewStateMovesAParticleStraightForOneSecondThenEndsIt) {
	KIVOParticleState* state = MakeState("");
	ASSERT_NE(state, nullptr);
	Start(*state, 0.0f, 0.0f, 2.0f, -1.0f);
	EXPECT_EQ(mSink.mParticle.mTerm, 1.0f);
	EXPECT_EQ(mSink.mParticle.mMass, 1.0f);
	Step(0.5f);
	EXPECT_EQ(mSink.Registers()[0], 1.0f);
	EXPECT_EQ(mSink.Registers()[1], -0.5f);
	Step(0.75f); // past the term: the age stops at it, the move does not
	EXPECT_EQ(mSink.mParticle.mAge, 1.0f);
	EXPECT_EQ(mSink.Registers()[0], 2.5f);
	EXPECT_EQ(mSink.mParticle.mState, nullptr);
	EXPECT_TRUE(mSink.mSprites.empty());
}

TEST_F(ParticleStateTest, DampingScalesTheVelocityEachStepAndLargeDampingStopsIt) {
	KIVOParticleState* state = MakeState("st:setDamping(0.5) st:setTerm(10)");
	Start(*state, 0.0f, 0.0f, 1.0f, 0.0f);
	Step(0.1f);
	EXPECT_FLOAT_EQ(mSink.Registers()[2], 0.95f);
	Step(0.1f);
	EXPECT_FLOAT_EQ(mSink.Registers()[2], 0.9025f);

	state->SetDamping(20.0f);
	Step(0.1f);
	EXPECT_EQ(mSink.Registers()[2], 0.0f);
}

TEST_F(ParticleStateTest, AZeroStepLeavesTheParticleAndStillRendersIt) {
	KIVOParticleState* state = MakeState(
		"r = S.new() r:time(S.packReg(1)) r:sprite() st:setRenderScript(r) st:setTerm(2)");
	Start(*state, 3.0f, 4.0f, 1.0f, 1.0f);
	mSink.Registers()[4] = -1.0f;
	Step(0.0f);
	EXPECT_EQ(mSink.Registers()[0], 3.0f);
	EXPECT_EQ(mSink.mParticle.mAge, 0.0f);
	EXPECT_EQ(mSink.Registers()[4], 0.0f);
	ASSERT_EQ(mSink.mSprites.size(), 1u);
	EXPECT_EQ(mSink.mSprites[0].mXLoc, 3.0f);
}

TEST_F(ParticleStateTest, ATermOfZeroRunsOneStepFromStartToEnd) {
	// 0/0 would make both ends of the step not a number
	KIVOParticleState* state = MakeState(
		"r = S.new() r:time(S.packReg(1)) r:ease(S.packReg(2), S.packConst(0), S.packConst(8), 3)\n"
		"r:easeDelta(S.packReg(3), S.packConst(0), S.packConst(8), 3)\n"
		"st:setRenderScript(r) st:setTerm(0)");
	Start(*state, 0.0f, 0.0f, 0.0f, 0.0f);
	Step(0.1f);
	EXPECT_EQ(mSink.Registers()[4], 1.0f);
	EXPECT_EQ(mSink.Registers()[5], 8.0f);
	EXPECT_EQ(mSink.Registers()[6], 8.0f);
	EXPECT_EQ(mSink.mParticle.mState, nullptr);
}

TEST_F(ParticleStateTest, ANextStateKeepsTheRegistersAndRunsItsInitScript) {
	KIVOParticleState* state = MakeState(
		"nxt = KIVOParticleState.new() nxt:setTerm(2, 2)\n"
		"i = S.new() i:add(S.packReg(2), S.packReg(2), S.packConst(1)) nxt:setInitScript(i)\n"
		"st:setNext(nxt) st:setTerm(0.5)");
	Start(*state, 0.0f, 0.0f, 1.0f, 0.0f);
	mSink.Registers()[4] = 7.0f;
	Step(0.5f);
	EXPECT_EQ(mSink.mParticle.mState, GlobalObject<KIVOParticleState>("nxt"));
	EXPECT_EQ(mSink.mParticle.mAge, 0.0f);
	EXPECT_EQ(mSink.mParticle.mTerm, 2.0f);
	EXPECT_EQ(mSink.Registers()[0], 0.5f);
	EXPECT_EQ(mSink.Registers()[2], 1.0f);
	EXPECT_EQ(mSink.Registers()[4], 7.0f);
	EXPECT_EQ(mSink.Registers()[5], 1.0f);
}

TEST_F(ParticleStateTest, AStateDroppedByEveryoneLivesUntilItsLastParticleLeaves) {
	KIVOParticleState* state = MakeState("r = S.new() r:sprite() st:setRenderScript(r) st:setNext(st)");
	Start(*state, 0.0f, 0.0f, 0.0f, 0.0f);
	mContext.Run("st = nil r = nil");
	CollectGarbage();
	CollectGarbage();
	// restarting in itself, then ending: the sanitizer sees any use after free
	Step(1.0f);
	EXPECT_EQ(mSink.mParticle.mState, state);
	Step(0.5f);
	EXPECT_EQ(mSink.mSprites.size(), 2u);
	state->SetNext(nullptr);
	Step(0.5f);
	EXPECT_EQ(mSink.mParticle.mState, nullptr);
}

namespace {

int gInitCalls = 0;

void InitWrites(float* particle, float* registers) {
	++gInitCalls;
	particle[2] = 5.0f;
	registers[3] = 1.0f;
}

void RenderWrites(float*, float* registers, AKUParticleSprite* sprite, float, float t1, float) {
	registers[3] += 1.0f;
	sprite->mRed = t1;
}

} // namespace

TEST_F(ParticleStateTest, PluginHooksRunOnlyWhenItsRegistersFitTheParticle) {
	KIVOParticleState* state = MakeState("p = KIVOParticleCallbackPlugin.new() st:setPlugin(p) st:setTerm(2)");
	KIVOParticleCallbackPlugin* plugin = GlobalObject<KIVOParticleCallbackPlugin>("p");
	ASSERT_NE(plugin, nullptr);
	plugin->Init(InitWrites, RenderWrites, 4);
	gInitCalls = 0;
	Start(*state, 1.0f, 2.0f, 0.0f, 0.0f);
	EXPECT_EQ(gInitCalls, 1);
	EXPECT_EQ(mSink.Registers()[2], 5.0f);
	Step(1.0f);
	EXPECT_EQ(mSink.Registers()[7], 2.0f);
	ASSERT_EQ(mSink.mSprites.size(), 1u);
	// the record starts where a script's sprite would
	EXPECT_EQ(mSink.mSprites[0].mRed, 0.5f);
	EXPECT_EQ(mSink.mSprites[0].mXLoc, 6.0f);
	EXPECT_EQ(mSink.mSprites[0].mXScl, 1.0f);
	EXPECT_EQ(mSink.mSprites[0].mGfxID, 1);

	// five registers past a particle of four user registers: no hook reaches it
	plugin->Init(InitWrites, RenderWrites, 5);
	Start(*state, 0.0f, 0.0f, 0.0f, 0.0f);
	Step(1.0f);
	EXPECT_EQ(gInitCalls, 1);
	EXPECT_EQ(mSink.mSprites.size(), 1u);
	EXPECT_TRUE(mSink.GuardsIntact());
}

TEST_F(ParticleStateTest, ScriptMisuseClearsSlotsAndAddsNoForce) {
	ASSERT_EQ(mContext.Run("st = KIVOParticleState.new()\n"
						   "st:pushForce(KIVOParticleState.new())\n"
						   "st:pushForce(3)\n"
						   "st:setNext(KIVOParticleScript.new())\n"
						   "st:setPlugin('x')\n"
						   "st.setTerm(nil)\n"
						   "getmetatable(st).__gc(st)\n"),
		0);
	KIVOParticleState* state = GlobalObject<KIVOParticleState>("st");
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(state->GetNext(), nullptr);
	Start(*state, 0.0f, 0.0f, 1.0f, 0.0f);
	Step(0.5f);
	EXPECT_EQ(mSink.Registers()[0], 0.5f);
	EXPECT_EQ(mSink.Registers()[2], 1.0f);
	Step(0.5f);
}

namespace {

// Particles of 8 registers in a chain, and a ring of sprites: open, as a
// stepping system's is, or reporting each sprite, which fills slot by slot.
struct ParticleChain : public KIVOParticleSink {
	static constexpr uint32_t SIZE = 8;

	ParticleChain(size_t count, bool report) : mParticles(count), mData(count * SIZE), mSlots(4 * count) {
		mParticleSize = SIZE;
		mRing = mSlots.data();
		mOpenSlots = static_cast<uint32_t>(mSlots.size());
		mReportSprites = report;
		for (size_t i = 0; i < count; ++i) {
			mParticles[i].mData = &mData[i * SIZE];
			mParticles[i].mNext = i + 1 < count ? &mParticles[i + 1] : nullptr;
			const float n = static_cast<float>(i);
			const float registers[SIZE] = {n * 0.5f, -n, 1.0f + static_cast<float>(i % 7), 2.0f, n * 0.25f, 3.0f - n,
				0.125f * static_cast<float>(i % 5), 9.0f};
			memcpy(mParticles[i].mData, registers, sizeof(registers));
		}
	}
	~ParticleChain() {
		for (KIVOParticle& particle : mParticles) KIVOParticleState::EndParticle(particle);
	}

	AKUParticleSprite* ReserveSpriteSlot() override { return nullptr; }
	void SpriteFilled(const AKUParticleSprite&) override { ++mReported; }
	uint32_t Pushed() const { return mSpriteTop; }

	std::vector<KIVOParticle> mParticles;
	std::vector<float> mData;
	std::vector<AKUParticleSprite> mSlots;
	uint32_t mReported = 0;
};

} // namespace

// A run of one state's particles is stepped in batches: 150 span two full
// batches and part of a third, and the 101st ends its term this step, ending
// the run there, with the next state's init script drawing and pushing a
// sprite before the rest go on. Every register, sprite and random draw is
// as when each particle is stepped alone, in order.
TEST_F(ParticleStateTest, ARunStepsInBatchesAsParticleByParticle) {
	const char* const renderScripts[] = {
		// every instruction but the random ones, two sprites a particle
		"r:sprite() r:time(S.packReg(1))\n"
		"r:ease(S.SPRITE_OPACITY, S.packConst(1), S.packConst(0), KIVOEaseType.SOFT_SMOOTH)\n"
		"r:easeDelta(S.packReg(2), S.PARTICLE_X, S.PARTICLE_Y, KIVOEaseType.EASE_IN)\n"
		"r:mul(S.SPRITE_X_SCL, S.packReg(1), S.packConst(2)) r:add(S.SPRITE_ROT, S.PARTICLE_X, S.PARTICLE_Y)\n"
		"r:sprite() r:div(S.SPRITE_RED, S.PARTICLE_DX, S.packReg(3)) r:set(S.SPRITE_IDX, S.packReg(3))\n"
		"r:angleVec(S.PARTICLE_DX, S.PARTICLE_DY, S.packReg(2)) r:sub(S.SPRITE_Y_LOC, S.packReg(4), S.PARTICLE_DY)\n"
		"r:cycle(S.SPRITE_GLOW, S.PARTICLE_Y, S.packConst(0), S.packConst(1))\n"
		"r:wrap(S.SPRITE_GREEN, S.PARTICLE_X, S.packConst(-1), S.packConst(2))\n"
		"r:vecAngle(S.packReg(3), S.PARTICLE_X, S.PARTICLE_Y) r:norm(S.PARTICLE_X, S.PARTICLE_Y, S.PARTICLE_Y, S.packReg(1))\n"
		"r:sin(S.SPRITE_BLUE, S.packReg(1)) r:cos(S.SPRITE_Y_SCL, S.packReg(2)) r:tan(S.packReg(4), S.packReg(3))",
		// random draws, in one instruction and in two
		"r:rand(S.packReg(1), S.packConst(0), S.packConst(10)) r:sprite()\n"
		"r:randVec(S.PARTICLE_DX, S.PARTICLE_DY, S.packConst(1), S.packConst(2))\n"
		"r:add(S.SPRITE_X_LOC, S.PARTICLE_X, S.packReg(1))",
		"r:rand(S.SPRITE_ROT, S.PARTICLE_X, S.PARTICLE_Y) r:sprite()",
		// a sprite register read before the first sprite; x set before it
		// starts from it; a register only written
		"r:add(S.SPRITE_ROT, S.SPRITE_X_LOC, S.packConst(1)) r:set(S.PARTICLE_X, S.packConst(3)) r:sprite()\n"
		"r:set(S.packReg(4), S.PARTICLE_Y)",
	};
	for (const char* render : renderScripts) {
		KIVOParticleState* state = MakeState(std::string("r = S.new() ") + render +
			"\nst:setRenderScript(r) st:setTerm(10)\n"
			"nx = KIVOParticleState.new() nx:setTerm(1, 3) st:setNext(nx)\n"
			"i = S.new() i:sprite() i:add(S.SPRITE_X_LOC, S.PARTICLE_X, S.packConst(100)) nx:setInitScript(i)");
		ASSERT_NE(state, nullptr) << render;
		ParticleChain batched(150, false);
		ParticleChain alone(150, true);
		for (ParticleChain* chain : {&batched, &alone}) {
			for (KIVOParticle& particle : chain->mParticles) state->StartParticle(*chain, particle);
			chain->mParticles[100].mAge = 9.875f;
		}

		srand(7);
		KIVOParticle* before = nullptr;
		EXPECT_EQ(state->StepParticles(batched, batched.mParticles[0], 0.25f, before), &batched.mParticles[100]);
		EXPECT_EQ(before, &batched.mParticles[99]);
		EXPECT_EQ(state->StepParticles(batched, batched.mParticles[101], 0.25f, before), &batched.mParticles[149]);
		EXPECT_EQ(before, &batched.mParticles[148]);
		srand(7);
		for (KIVOParticle& particle : alone.mParticles) state->StepParticle(alone, particle, 0.25f);

		// bit for bit: some registers end up not a number
		ASSERT_EQ(batched.Pushed(), alone.Pushed()) << render;
		EXPECT_GE(batched.Pushed(), 151u) << render;
		EXPECT_EQ(alone.mReported, alone.Pushed());
		EXPECT_EQ(memcmp(batched.mSlots.data(), alone.mSlots.data(), batched.Pushed() * sizeof(AKUParticleSprite)), 0)
			<< render;
		EXPECT_EQ(memcmp(batched.mData.data(), alone.mData.data(), batched.mData.size() * sizeof(float)), 0) << render;
		for (size_t i = 0; i < 150; ++i) {
			EXPECT_EQ(batched.mParticles[i].mState, alone.mParticles[i].mState) << i;
			EXPECT_EQ(batched.mParticles[i].mTerm, alone.mParticles[i].mTerm) << i;
		}
		EXPECT_EQ(alone.mParticles[100].mState, GlobalObject<KIVOParticleState>("nx"));
	}
}
