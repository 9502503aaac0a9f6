#include "ParticleTestFixtures.h"

#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/particles/KIVOParticleCallbackPlugin.h"
#include "kivo-sim/particles/KIVOParticleState.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <string>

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
