#include "ParticleTestFixtures.h"

#include "kivo-sim/decks/DeckFixtures.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/particles/KIVOParticleDistanceEmitter.h"
#include "kivo-sim/particles/KIVOParticleState.h"
#include "kivo-sim/particles/KIVOParticleSystem.h"
#include "kivo-sim/particles/KIVOParticleTimedEmitter.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// A system "sys" with a test deck whose one item spans -0.5..0.5, a state in
// slot 1 whose render script draws one sprite, a pool and a ring.
class ParticleSystemTest : public ::testing::Test {
protected:
	ParticleSystemTest() {
		mDeck = NewGlobalObject<TestDeck>("deck");
		mDeck->AddItem(-0.5f, -0.5f, 0.5f, 0.5f);
		mContext.Run(
			"S = KIVOParticleScript\n"
			"sys = KIVOParticleSystem.new() sys:setDeck(deck)\n"
			"st = KIVOParticleState.new() st:setTerm(10)\n"
			"r = S.new() r:sprite() st:setRenderScript(r)\n"
			"sys:reserveStates(1) sys:setState(1, st)\n"
			"function r3(...) local out = {} for i = 1, select('#', ...) do\n"
			"  out[i] = string.format('%g', math.floor(select(i, ...) * 1000 + 0.5) / 1000) end\n"
			"  return table.concat(out, ' ') end\n");
		mSystem = GlobalObject<KIVOParticleSystem>("sys");
	}

	std::string Eval(const std::string& script) {
		std::string text = mContext.RunCaptured(script);
		while (!text.empty() && text.back() == '\n') text.pop_back();
		const size_t start = text.rfind('\n');
		return start == std::string::npos ? text : text.substr(start + 1);
	}

	void Step(float seconds) {
		KIVOActionMgr::Get()->Update(seconds);
		KIVONodeMgr::Get()->Update();
	}

	SimTestContext mContext;
	TestDeck* mDeck = nullptr;
	KIVOParticleSystem* mSystem = nullptr;
};

} // namespace

TEST_F(ParticleSystemTest, APoolOfThreeRecyclesItsOldestUnlessCapped) {
	ASSERT_NE(mSystem, nullptr);
	EXPECT_EQ(Eval("print(KIVOParticleSystem.new():pushParticle())"), "false");
	EXPECT_EQ(Eval("sys:reserveParticles(3, 1)\n"
				   "print(sys:isIdle(), sys:pushParticle(1), sys:pushParticle(2), sys:pushParticle(3), sys:isIdle())"),
		"true\ttrue\ttrue\ttrue\tfalse");
	// the fourth push restarts the first, which becomes the newest
	EXPECT_EQ(Eval("print(sys:pushParticle(4))"), "true");
	mContext.Run("sys:reserveSprites(8) sys:start()");
	Step(0.0f);
	ASSERT_EQ(mSystem->GetSpriteTop(), 3u);
	EXPECT_EQ(mSystem->GetSprite(0).mXLoc, 2.0f);
	EXPECT_EQ(mSystem->GetSprite(1).mXLoc, 3.0f);
	EXPECT_EQ(mSystem->GetSprite(2).mXLoc, 4.0f);
	EXPECT_EQ(Eval("sys:capParticles() print(sys:pushParticle(5))"), "false");

	// a surge of 5 leaves the last three
	mContext.Run("sys:capParticles(false) sys:surge(5, 7)");
	Step(0.0f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 3u);
	EXPECT_EQ(mSystem->GetSprite(0).mXLoc, 7.0f);
}

// Pushes past the pool's size only replace particles of the same surge: a
// surge of 2^32 - 1 ends with the pool full, not billions of pushes later.
TEST_F(ParticleSystemTest, AHugeSurgeFillsAnUncappedPoolAndEnds) {
	const char* surges[] = {
		"sys:surge(4294967295, 7)",
		"e = KIVOParticleTimedEmitter.new() e:setSystem(sys) e:surge(4294967295)",
		"e = KIVOParticleTimedEmitter.new() e:setSystem(sys) e:setEmission(4294967295) e:start()",
	};
	for (const char* surge : surges) {
		mContext.Run("sys:stop() sys:reserveParticles(16) sys:reserveSprites(64) sys:start()");
		mContext.Run(surge);
		Step(0.0f);
		Step(0.0f);
		EXPECT_EQ(mSystem->GetSpriteTop(), 16u) << surge;
		mContext.Run("if e then e:stop() e = nil end");
	}
	// a distance emitter's surge along its way
	mContext.Run("sys:stop() sys:reserveParticles(16) sys:reserveSprites(64) sys:start()\n"
				 "e = KIVOParticleDistanceEmitter.new() e:setSystem(sys) e:setEmission(4294967295) e:setDistance(1)\n"
				 "e:start()");
	Step(0.0f); // measures from here
	mContext.Run("e:setLoc(1, 0)");
	Step(0.0f);
	Step(0.0f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 16u);
}

TEST_F(ParticleSystemTest, ParticlesEndAndTheSystemTurnsIdle) {
	mContext.Run("st:setTerm(0.5) sys:reserveParticles(2) sys:reserveSprites(4) sys:start() sys:pushParticle(0, 0, 2, 0)");
	Step(0.25f); // a new action's first step is 0
	Step(0.25f);
	EXPECT_EQ(Eval("print(sys:isIdle())"), "false");
	Step(0.25f);
	EXPECT_EQ(Eval("print(sys:isIdle(), sys:pushParticle(), sys:pushParticle(), sys:pushParticle())"),
		"true\ttrue\ttrue\ttrue");
}

TEST_F(ParticleSystemTest, ReservingRefusesTooManyRegistersAndStorageThatCannotBe) {
	const std::string logged = mContext.RunCaptured(
		"sys:reserveParticles(10, 2)\n"
		"sys:reserveParticles(10, 253)\n"
		"sys:reserveParticles(4294967295, 252)\n"
		"sys:reserveParticles(1e300, 0)\n"
		"sys:reserveSprites(4294967295)\n"
		"sys:reserveStates(4294967295)\n");
	EXPECT_NE(logged.find("refused 253 user registers"), std::string::npos) << logged;
	EXPECT_NE(logged.find("refused 4294967295 particles"), std::string::npos) << logged;
	EXPECT_NE(logged.find("refused a ring"), std::string::npos) << logged;
	EXPECT_NE(logged.find("refused a table"), std::string::npos) << logged;
	// the first reservation stands: 6 registers, zero until pushed
	EXPECT_EQ(mSystem->GetParticleSize(), 6u);
	EXPECT_EQ(Eval("print(sys:getState(1) == st, sys:getState(0), sys:getState(2))"), "true\tnil");
}

TEST_F(ParticleSystemTest, SpriteBoundsGrowByTheScaledItemTurnedAnyWay) {
	mContext.Run("sys:reserveSprites(4)");
	QXBox bounds;
	EXPECT_EQ(mSystem->ComputeModelBounds(bounds), KIVOProp::BOUNDS_GLOBAL);
	EXPECT_EQ(Eval("sys:setComputeBounds(true) print(sys:pushSprite(10, 0, 0, 2, 2))"), "true");
	ASSERT_EQ(mSystem->ComputeModelBounds(bounds), KIVOProp::BOUNDS_OK);
	EXPECT_FLOAT_EQ(bounds.min.x, 8.6f);
	EXPECT_FLOAT_EQ(bounds.min.y, -1.4f);
	EXPECT_FLOAT_EQ(bounds.min.z, -1.4f);
	EXPECT_FLOAT_EQ(bounds.max.x, 11.4f);
	EXPECT_FLOAT_EQ(bounds.max.y, 1.4f);
	EXPECT_FLOAT_EQ(bounds.max.z, 1.4f);
	// a step without sprites leaves the point box at the origin
	mContext.Run("sys:start()");
	Step(0.1f);
	ASSERT_EQ(mSystem->ComputeModelBounds(bounds), KIVOProp::BOUNDS_OK);
	EXPECT_EQ(bounds.min.x, 0.0f);
	EXPECT_EQ(bounds.max.x, 0.0f);
}

TEST_F(ParticleSystemTest, TheRingDrawsOldestFirstAndNewSlotsDrawNothing) {
	EXPECT_EQ(Eval("print(KIVOParticleSystem.new():pushSprite(0, 0))"), "false");
	EXPECT_EQ(Eval("print(sys:pushSprite(0, 0))"), "false"); // no ring yet
	EXPECT_EQ(Eval("sys:reserveSprites(2)\n"
				   "print(sys:pushSprite(1, 0), sys:pushSprite(2, 0), sys:pushSprite(3, 0))"),
		"true\ttrue\ttrue");
	mSystem->Draw(0);
	ASSERT_EQ(mDeck->mDrawn.size(), 2u);
	EXPECT_FLOAT_EQ(mDeck->mDrawn[0].mWorld.m[QXMetaMatrix4x4<float>::C3_R0], 2.0f);
	EXPECT_FLOAT_EQ(mDeck->mDrawn[1].mWorld.m[QXMetaMatrix4x4<float>::C3_R0], 3.0f);
	EXPECT_EQ(Eval("sys:capSprites() print(sys:pushSprite(4, 0))"), "false");

	// a bigger ring keeps the sprite top: its new slots draw nothing
	mDeck->mDrawn.clear();
	mContext.Run("sys:reserveSprites(8)");
	mSystem->Draw(0);
	EXPECT_TRUE(mDeck->mDrawn.empty());
}

TEST_F(ParticleSystemTest, ASpriteDrawsItsDeckIndexPlusThePropsAndItsOwnColour) {
	mDeck->AddItem(0, 0, 1, 1);
	mDeck->AddItem(0, 0, 2, 2);
	mContext.Run("sys:reserveSprites(4) sys:pushSprite(0, 0) sys:setSpriteDeckIdx(3) sys:setSpriteColor(1, 0.5, 0, 0.5)\n"
				 "sys:pushSprite(0, 0) sys:setSpriteDeckIdx(0)\n");
	mSystem->Draw(0);
	ASSERT_EQ(mDeck->mDrawn.size(), 1u);
	EXPECT_EQ(mDeck->mDrawn[0].mItem, 3u);
	mDeck->mDrawn.clear();
	mContext.Run("sys:setIndex(2)");
	mSystem->Draw(0);
	ASSERT_EQ(mDeck->mDrawn.size(), 2u);
	EXPECT_EQ(mDeck->mDrawn[0].mItem, 5u);
	EXPECT_EQ(mDeck->mDrawn[1].mItem, 2u);
}

TEST_F(ParticleSystemTest, AStateLeftByEveryTableLivesOnInItsParticles) {
	mContext.Run("sys:reserveParticles(2) sys:reserveSprites(4) sys:start() sys:pushParticle()\n"
				 "sys:setState(1, nil) st = nil r = nil");
	CollectGarbage();
	CollectGarbage();
	Step(0.5f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 1u);
	mContext.Run("sys:reserveParticles(2)");
	CollectGarbage();
	Step(0.5f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 0u);
}

TEST_F(ParticleSystemTest, ATimedEmitterSurgesAtOnceAndThenAtItsFrequency) {
	mContext.Run("sys:reserveParticles(100) sys:reserveSprites(100) sys:start()\n"
				 "e = KIVOParticleTimedEmitter.new() e:setSystem(sys) e:setFrequency(0.5) e:setEmission(2) e:start()");
	// surges at 0.25, 0.75, 1.25, 1.75 and 2.25 s; each particle draws one
	// sprite a step from the step after its surge
	Step(0.25f);
	EXPECT_EQ(Eval("print(sys:isIdle())"), "false");
	for (int i = 0; i < 9; ++i) Step(0.25f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 10u);
	// a surge without a system is dropped
	mContext.Run("f = KIVOParticleTimedEmitter.new() f:surge(3)");
	Step(0.0f);
}

TEST_F(ParticleSystemTest, VelocitiesGoThroughTheEmittersTransform) {
	mContext.Run("sys:reserveParticles(4) sys:reserveSprites(4) sys:start()\n"
				 "e = KIVOParticleTimedEmitter.new() e:setSystem(sys) e:setAngle(0, 0) e:setMagnitude(1)\n"
				 "e:setRot(0, 0, 90) e:setScl(2) e:setLoc(5, 0) e:surge(1)\n");
	Step(0.0f); // the surge goes out at the node update
	Step(0.5f);
	ASSERT_EQ(mSystem->GetSpriteTop(), 1u);
	EXPECT_NEAR(mSystem->GetSprite(0).mXLoc, 5.0f, 1e-5f);
	EXPECT_NEAR(mSystem->GetSprite(0).mYLoc, 1.0f, 1e-5f);
}

TEST_F(ParticleSystemTest, ADistanceEmitterSurgesAlongItsWay) {
	mContext.Run("sys:reserveParticles(100) sys:reserveSprites(100) sys:start()\n"
				 "e = KIVOParticleDistanceEmitter.new() e:setSystem(sys) e:setDistance(4) e:start()");
	Step(0.0f); // measures from here
	mContext.Run("e:setLoc(10, 0)");
	Step(0.0f);
	KIVOParticleDistanceEmitter* emitter = GlobalObject<KIVOParticleDistanceEmitter>("e");
	ASSERT_NE(emitter, nullptr);
	EXPECT_FLOAT_EQ(emitter->GetLastEmission().x, 8.0f);
	Step(0.0f);
	ASSERT_EQ(mSystem->GetSpriteTop(), 2u);
	// around the emission points: its start point and 4 along
	EXPECT_FLOAT_EQ(mSystem->GetSprite(0).mXLoc, 0.0f);
	EXPECT_FLOAT_EQ(mSystem->GetSprite(1).mXLoc, 4.0f);
}

TEST_F(ParticleSystemTest, ADistanceEmitterEndsOnDistancesThatNeverShrinkTheWay) {
	mContext.Run("sys:reserveParticles(8) sys:reserveSprites(8) sys:start()\n"
				 "e = KIVOParticleDistanceEmitter.new() e:setSystem(sys) e:setDistance(1) e:start()");
	Step(0.0f);
	// 10^9 units at distance 1: one surge a step, not a loop that never
	// shortens the way
	mContext.Run("e:setLoc(1e9, 0)");
	Step(0.0f);
	Step(0.0f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 1u);
	EXPECT_FLOAT_EQ(GlobalObject<KIVOParticleDistanceEmitter>("e")->GetLastEmission().x, 2.0f);
	// a range reaching below 0: the due surge, then the loop ends
	mContext.Run("e:reset() e:setDistance(1, 1) e:setLoc(0, 0)");
	Step(0.0f);
	mContext.Run("e:setDistance(-5, -5) e:setLoc(3, 0)");
	Step(0.0f);
	Step(0.0f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 3u);
	EXPECT_FLOAT_EQ(mSystem->GetSprite(2).mXLoc, 0.0f);
	// a surge asked of a distance emitter goes out at its place
	mContext.Run("e:surge(2)");
	Step(0.0f);
	Step(0.0f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 5u);
	EXPECT_FLOAT_EQ(mSystem->GetSprite(4).mXLoc, 3.0f);
}

// Stepped particles fill the ring as pushes from scripts do: wrapping once
// full, refused when capped, and nothing without a deck.
TEST_F(ParticleSystemTest, SteppedSpritesWrapTheRingStopAtTheCapAndNeedADeck) {
	mContext.Run("sys:reserveParticles(3) sys:reserveSprites(2) sys:start()\n"
				 "sys:pushParticle(1) sys:pushParticle(2) sys:pushParticle(3)");
	Step(0.0f);
	ASSERT_EQ(mSystem->GetSpriteTop(), 3u);
	EXPECT_EQ(mSystem->GetSprite(0).mXLoc, 3.0f);
	EXPECT_EQ(mSystem->GetSprite(1).mXLoc, 2.0f);

	mContext.Run("sys:capSprites()");
	Step(0.0f);
	ASSERT_EQ(mSystem->GetSpriteTop(), 2u);
	EXPECT_EQ(mSystem->GetSprite(0).mXLoc, 1.0f);
	EXPECT_EQ(mSystem->GetSprite(1).mXLoc, 2.0f);

	mContext.Run("sys:setDeck(nil)");
	Step(0.0f);
	EXPECT_EQ(mSystem->GetSpriteTop(), 0u);
	mContext.Run("sys:setDeck(deck) sys:reserveSprites(1)");
	Step(0.0f);
	ASSERT_EQ(mSystem->GetSpriteTop(), 1u);
	EXPECT_EQ(mSystem->GetSprite(0).mXLoc, 1.0f);
}

// A whole run pinned sprite by sprite: two states, a render script of several
// instructions drawing two sprites, a next state whose init script draws one
// as particles enter it, bounds on and the ring wrapping. Steps and values
// are exact in binary, so sprites compare exactly.
TEST_F(ParticleSystemTest, ARunOfScriptedStatesFillsTheRingSpriteBySprite) {
	mContext.Run("st:setTerm(0.5) st:setRenderScript(nil)\n"
				 "r = S.new() r:sprite() r:time(S.packReg(1))\n"
				 "r:ease(S.SPRITE_OPACITY, S.packConst(1), S.packConst(0), KIVOEaseType.LINEAR)\n"
				 "r:mul(S.SPRITE_X_SCL, S.packReg(1), S.packConst(2)) r:set(S.SPRITE_Y_SCL, S.SPRITE_X_SCL)\n"
				 "r:add(S.SPRITE_ROT, S.PARTICLE_X, S.PARTICLE_Y)\n"
				 "r:sprite() r:set(S.SPRITE_RED, S.packConst(0.5)) r:set(S.SPRITE_GLOW, S.packConst(0.25))\n"
				 "r:set(S.SPRITE_IDX, S.packConst(2)) st:setRenderScript(r)\n"
				 "nx = KIVOParticleState.new() nx:setTerm(10) st:setNext(nx)\n"
				 "i = S.new() i:sprite() i:add(S.SPRITE_X_LOC, S.PARTICLE_X, S.packConst(100)) nx:setInitScript(i)\n"
				 "q = S.new() q:sprite() q:mul(S.SPRITE_OPACITY, S.PARTICLE_DX, S.packConst(0.125))\n"
				 "nx:setRenderScript(q)\n"
				 "sys:reserveParticles(3, 1) sys:reserveSprites(8) sys:setComputeBounds(true) sys:start()\n"
				 "sys:pushParticle(1, -1, 4, 0) sys:pushParticle(2, -2, 4, 2) sys:pushParticle(3, -3, 0, -4)");
	// the third step ends the first state's term: nine sprites wrap the
	// ring; the fourth draws three in the next state
	Step(0.0f);
	for (int i = 0; i < 3; ++i) Step(0.25f);
	using Fields = std::array<float, 10>;
	const Fields expected[] = {
		{4, -1, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 1}, // the fourth step, in the next state
		{5, -0.5f, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 1},
		{3, -6, 0, 1, 1, 0, 0, 0, 0, 1},
		{4, -1, 3, 2, 2, 0, 0, 0, 0, 1}, // the third step from its fourth sprite on
		{4, -1, 0, 1, 1, 0.5f, 1, 1, 0.75f, 2},
		{104, -1, 0, 1, 1, 1, 1, 1, 1, 1},
		{3, -5, -2, 2, 2, 0, 0, 0, 0, 1},
		{3, -5, 0, 1, 1, 0.5f, 1, 1, 0.75f, 2},
	};
	EXPECT_EQ(mSystem->GetSpriteTop(), 3u);
	ASSERT_EQ(mSystem->GetSpriteCapacity(), 8u);
	for (uint32_t i = 0; i < 8; ++i) {
		const AKUParticleSprite& s = mSystem->GetSprite(i);
		const Fields actual {s.mXLoc, s.mYLoc, s.mZRot, s.mXScl, s.mYScl, s.mRed, s.mGreen, s.mBlue, s.mAlpha,
			static_cast<float>(s.mGfxID)};
		EXPECT_EQ(actual, expected[i]) << "slot " << i;
	}
	QXBox bounds;
	ASSERT_EQ(mSystem->ComputeModelBounds(bounds), KIVOProp::BOUNDS_OK);
	EXPECT_FLOAT_EQ(bounds.min.x, 2.3f);
	EXPECT_FLOAT_EQ(bounds.min.y, -6.7f);
	EXPECT_FLOAT_EQ(bounds.max.x, 5.7f);
	EXPECT_FLOAT_EQ(bounds.max.y, 0.2f);
}

// A script deck's bounds callback may rebuild the system, take its deck or
// let go of it while particles are stepped or started: the walk ends whole
// first, and a callback that changes nothing gives the bounds it always did.
TEST_F(ParticleSystemTest, ABoundsCallbackMayRebuildOrDropTheSystemItBoundsSpritesOf) {
	mContext.Run("sd = KIVOScriptDeck.new() calls = 0\n"
				 "sd:setRectCallback(function() calls = calls + 1\n"
				 "  local h = hook hook = nil if h then h() end return -0.5, -0.5, 0.5, 0.5 end)\n"
				 "sys:setComputeBounds(true) sys:start()\n"
				 "function refill() sys:setDeck(sd) sys:reserveSprites(8) sys:reserveParticles(4)\n"
				 "  for x = 1, 4 do sys:pushParticle(x) end end\n"
				 "refill()");
	Step(0.0f);
	EXPECT_EQ(Eval("print(calls)"), "4");
	QXBox bounds;
	ASSERT_EQ(mSystem->ComputeModelBounds(bounds), KIVOProp::BOUNDS_OK);
	EXPECT_FLOAT_EQ(bounds.min.x, 0.3f);
	EXPECT_FLOAT_EQ(bounds.max.x, 4.7f);
	EXPECT_FLOAT_EQ(bounds.min.y, -0.7f);
	EXPECT_FLOAT_EQ(bounds.max.y, 0.7f);

	const struct {
		const char* hook;
		bool idle;
	} cases[] = {
		{"sys:reserveParticles(2)", true},
		{"sys:reserveSprites(1)", false},
		{"sys:setDeck(nil)", false},
	};
	for (const auto& c : cases) {
		mContext.Run(std::string("refill() hook = function() ") + c.hook + " end");
		Step(0.0f);
		EXPECT_EQ(mSystem->IsIdle(), c.idle) << c.hook;
		EXPECT_EQ(mSystem->GetSpriteTop(), 4u) << c.hook;
		Step(0.0f);
	}

	// an emitter's pushes start particles whose init script draws: the last
	// reference may go in the callback as the first push ends
	mContext.Run("refill() i = S.new() i:sprite() st:setInitScript(i) sys:reserveParticles(4) sys:stop()\n"
				 "e = KIVOParticleTimedEmitter.new() e:setSystem(sys) e:surge(3) e:start()\n"
				 "hook = function() e:setSystem(KIVOParticleSystem.new()) sys = nil collectgarbage() end");
	mSystem = nullptr;
	Step(0.0f);
	EXPECT_EQ(Eval("print(calls, sys)"), "21\tnil");
}

// A distance emitter's surges along a long move: a deck's bounds callback run
// as a push ends may give the emitter another system, or no system at all (a
// value of the wrong kind), and drop the old one; the surge under way ends on
// the system it started with, and no later one reaches it.
TEST_F(ParticleSystemTest, ADistanceEmitterKeepsItsSystemThroughASurgeABoundsCallbackDropsItIn) {
	mContext.Run("sd = KIVOScriptDeck.new()\n"
				 "sd:setRectCallback(function() calls = calls + 1\n"
				 "  local h = hook hook = nil if h then h() end return -0.5, -0.5, 0.5, 0.5 end)\n"
				 "i = S.new() i:sprite() st:setInitScript(i) sys:stop()");
	mSystem = nullptr;
	// the new system has no states: nothing starts there
	for (const char* other : {"KIVOParticleSystem.new()", "sd"}) {
		mContext.Run("sys = sys or KIVOParticleSystem.new() sys:reserveStates(1) sys:setState(1, st) calls = 0\n"
					 "sys:setComputeBounds(true) sys:setDeck(sd) sys:reserveSprites(8) sys:reserveParticles(8)\n"
					 "e = KIVOParticleDistanceEmitter.new() e:setSystem(sys) e:setEmission(2) e:setDistance(1)\n"
					 "e:start()");
		Step(0.0f); // measures from here
		mContext.Run(std::string("e:setLoc(3, 0)\n"
								 "hook = function() e:setSystem(") + other + ") sys = nil collectgarbage() end");
		Step(0.0f);
		EXPECT_EQ(Eval("print(calls, sys)"), "2\tnil") << other;
		mContext.Run("e:stop()");
	}
}

// A bounds callback that pushes a particle whose start draws asks for bounds
// again without end: each nested push takes its bounds as it ends, so the
// script's call depth stops it with an error, as any call that recurses for
// ever does, and the system goes on. The callback stops by itself after many
// calls only so that a loop that never nests ends too.
TEST_F(ParticleSystemTest, ABoundsCallbackThatPushesForEverIsStoppedByTheCallDepth) {
	mContext.Run("sd = KIVOScriptDeck.new() calls = 0\n"
				 "sd:setRectCallback(function() calls = calls + 1\n"
				 "  if calls < 100000 then sys:pushParticle() end return -0.5, -0.5, 0.5, 0.5 end)\n"
				 "i = S.new() i:sprite() st:setInitScript(i)\n"
				 "sys:setComputeBounds(true) sys:setDeck(sd) sys:reserveSprites(8) sys:reserveParticles(8)");
	const std::string logged = mContext.RunCaptured("print(sys:pushParticle())");
	EXPECT_NE(logged.find("stack overflow"), std::string::npos) << logged.substr(0, 400);
	EXPECT_LT(std::stoi(Eval("print(calls)")), 1000);
	EXPECT_EQ(Eval("calls = 100000 print(sys:pushParticle(), calls)"), "true\t100001");
}
