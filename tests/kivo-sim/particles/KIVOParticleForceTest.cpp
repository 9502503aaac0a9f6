/*
 * Checks what particle forces do to a particle, first alone and then through a state that steps
 * it. A force adds either to an acceleration or to an offset, depending on its type, and the state
 * turns the sums into changes of the particle's registers. Forces are nodes, so the node manager
 * has to update before their pushes are read.
 */
#include "ParticleTestFixtures.h"

#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/particles/KIVOParticleForce.h"
#include "kivo-sim/particles/KIVOParticleState.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Both sums start at zero because Accumulate adds to them; a force that does nothing leaves them
// so.
struct Push {
	QXMetaVec3D<float> mAcceleration {0.0f, 0.0f, 0.0f};
	QXMetaVec3D<float> mOffset {0.0f, 0.0f, 0.0f};
};

// The force made by the setup, after its node update, on one particle.
Push PushOn(SimTestContext& context, const std::string& setup, float x, float y, float mass = 1.0f) {
	// Every call replaces the global f, so rows sharing one context do not share a force.
	EXPECT_EQ(context.Run("f = KIVOParticleForce.new() " + setup), 0) << setup;
	KIVONodeMgr::Get()->Update();
	Push push;
	KIVOParticleForce* force = GlobalObject<KIVOParticleForce>("f");
	EXPECT_NE(force, nullptr);
	// EXPECT_NE does not stop the helper, hence the null test; the caller then gets a zero push.
	if (force) force->Accumulate(QXMetaVec3D<float>(x, y, 0.0f), mass, push.mAcceleration, push.mOffset);
	return push;
}

} // namespace

TEST(ParticleForce, ShapesPushAsTheirRadiusAndPullSay) {
	struct Case {
		const char* setup;
		float x, y, mass;
		float ax, ay, ox;
	};
	// By default the mass does not count, so -10 stays -10 at mass 5, while FORCE divides by it:
	// -10 / 2 = -5. The attractor of radius 10 and pull 5 gives 1.25 towards its centre at
	// distance 5 and nothing from the radius outwards. The basin grows instead: at twice its
	// radius it pulls with 20. A negative radial pull pushes away, and at the centre, where there
	// is no direction, the result is zero.
	const Case cases[] = {
		{"", 3.0f, 4.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initLinear(0, -10)", 3.0f, 4.0f, 5.0f, 0.0f, -10.0f, 0.0f},
		{"f:initLinear(0, -10) f:setType(KIVOParticleForce.FORCE)", 0.0f, 0.0f, 2.0f, 0.0f, -5.0f, 0.0f},
		{"f:initLinear(1, 0) f:setType(KIVOParticleForce.OFFSET)", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
		{"f:initLinear(1, 0) f:setRot(0, 0, 90)", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
		{"f:initAttractor(10, 5)", 5.0f, 0.0f, 1.0f, -1.25f, 0.0f, 0.0f},
		{"f:initAttractor(10, 5)", 10.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initAttractor(10, 5)", 11.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initAttractor(10, 5)", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initAttractor(10, 5) f:setLoc(5, 0)", 5.0f, 5.0f, 1.0f, 0.0f, -1.25f, 0.0f},
		{"f:initBasin(10, 5)", 0.0f, 20.0f, 1.0f, 0.0f, -20.0f, 0.0f},
		{"f:initRadial(-3)", 0.0f, 7.0f, 1.0f, 0.0f, 3.0f, 0.0f},
		{"f:initRadial(-3)", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initLinear(1, 1) f:setType(7)", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		// a radius of 0 and a weightless particle would take infinities
		{"f:initAttractor(0, 5)", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initBasin(0, 5)", 3.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initBasin(0, 5)", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
		{"f:initLinear(0, -10) f:setType(KIVOParticleForce.FORCE)", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
	};
	SimTestContext context;
	for (const Case& test : cases) {
		const Push push = PushOn(context, test.setup, test.x, test.y, test.mass);
		// The tolerance is needed for rows such as the 90 degree turn, where the cosine need not
		// come out as exactly 0.
		EXPECT_NEAR(push.mAcceleration.x, test.ax, 1e-5f) << test.setup << " at " << test.x << "," << test.y;
		EXPECT_NEAR(push.mAcceleration.y, test.ay, 1e-5f) << test.setup << " at " << test.x << "," << test.y;
		EXPECT_NEAR(push.mOffset.x, test.ox, 1e-5f) << test.setup;
		EXPECT_TRUE(std::isfinite(push.mAcceleration.x) && std::isfinite(push.mAcceleration.y)) << test.setup;
	}
}

TEST(ParticleForce, StatesIntegrateAccelerationsAndOffsetsOfEachEntry) {
	SimTestContext context;
	ASSERT_EQ(context.Run("g = KIVOParticleForce.new() g:initLinear(0, -10)\n"
						  "o = KIVOParticleForce.new() o:initLinear(1, 0) o:setType(KIVOParticleForce.OFFSET)\n"
						  "st = KIVOParticleState.new() st:setTerm(10) st:pushForce(g) st:pushForce(g) st:pushForce(o)\n"
						  "g, o = nil, nil\n"),
		0);
	// The script has dropped g and o, so only the state can keep them alive through this
	// collection.
	CollectGarbage();
	KIVONodeMgr::Get()->Update();
	KIVOParticleState* state = GlobalObject<KIVOParticleState>("st");
	ASSERT_NE(state, nullptr);
	RecordingParticleSink sink(4);
	state->StartParticle(sink, sink.mParticle);
	state->StepParticle(sink, sink.mParticle, 0.5f);
	// g was pushed twice and counts twice: -20 * 0.5 = -10 of velocity. The position uses the
	// velocity already changed, -10 * 0.5 = -5; with the old one it would still be 0.
	EXPECT_FLOAT_EQ(sink.Registers()[3], -10.0f);
	EXPECT_FLOAT_EQ(sink.Registers()[1], -5.0f);
	// The offset moves x directly, 1 * 0.5, and leaves the x velocity in register 2 at 0.
	EXPECT_FLOAT_EQ(sink.Registers()[0], 0.5f);
	EXPECT_FLOAT_EQ(sink.Registers()[2], 0.0f);

	state->ClearForces();
	state->StepParticle(sink, sink.mParticle, 0.5f);
	// Without forces the velocity stays as it was, and x stops because an offset leaves no
	// velocity behind.
	EXPECT_FLOAT_EQ(sink.Registers()[3], -10.0f);
	EXPECT_FLOAT_EQ(sink.Registers()[0], 0.5f);
	KIVOParticleState::EndParticle(sink.mParticle);
}
