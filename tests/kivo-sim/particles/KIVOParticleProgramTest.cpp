/*
 * Builds particle scripts one instruction at a time, compiles them and runs them on sinks that
 * hold a particle's registers and record the sprites pushed. A script has to be compiled before it
 * runs; then Execute steps one particle, while Prepare, AddParticle and RunBatch, in that order,
 * gather several into lanes and run them together. Cycle and Wrap, the looping arithmetic, are
 * called directly.
 */
#include "ParticleScriptFixtures.h"
#include "ParticleTestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

// The lanes a batch is gathered in are its caller's: another caller running
// the same script meanwhile, in a batch of its own, leaves them as they were.
TEST(ParticleProgram, BatchesOfTwoCallersOfOneScriptKeepApart) {
	Script script;
	PushAddOneToX(script);
	ASSERT_NE(script.Compile(), nullptr);

	RecordingParticleSink first(4);
	RecordingParticleSink second(4);
	RecordingParticleSink other(4);
	first.Registers()[0] = 10.0f;
	second.Registers()[0] = 20.0f;
	other.Registers()[0] = 30.0f;
	const KIVOParticleProgram* program = script.Prepare(first, first.mBatch);
	ASSERT_NE(program, nullptr);
	program->AddParticle(first.mBatch, 0, first.Registers(), 0.0f, 0.0f);
	program->AddParticle(first.mBatch, 1, second.Registers(), 0.0f, 0.0f);
	// Runs between the gathering and the running of the first batch. Were the lanes shared, this
	// would put 30 into lane 0 and the first particle would end at 31, not 11.
	script.Execute(other, other.mParticle, 0.0f, 0.0f, other.mBatch);
	// Each lane goes back to the registers it was gathered from, so the second sink's particle
	// changes too, although only the first sink is passed.
	program->RunBatch(first.mBatch, 2, first);
	EXPECT_EQ(first.Registers()[0], 11.0f);
	EXPECT_EQ(second.Registers()[0], 21.0f);
	EXPECT_EQ(other.Registers()[0], 31.0f);
}

TEST(ParticleProgram, RegistersPastTheParticleReadZeroAndTakeNoWrite) {
	// a particle of 6 registers inside guard values
	Script script;
	Bytecode::Instruction& set = PushOpcode(script, Bytecode::SET);
	Reg(set, 0, 255);
	Const(set, 1, 7.0f);
	// The 7 set into register 255 was dropped and the read gives 0, so register 5 becomes 0 + 1 =
	// 1, not 8.
	Bytecode::Instruction& add = PushOpcode(script, Bytecode::ADD);
	Reg(add, 0, 5);
	Reg(add, 1, 255);
	Const(add, 2, 1.0f);
	Bytecode::Instruction& fromSixth = PushOpcode(script, Bytecode::SET);
	Reg(fromSixth, 0, 4);
	Reg(fromSixth, 1, 6);
	ASSERT_NE(script.Compile(), nullptr);

	RecordingParticleSink sink(6);
	sink.Registers()[4] = 3.0f;
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[5], 1.0f);
	EXPECT_EQ(sink.Registers()[4], 0.0f);
	EXPECT_TRUE(sink.GuardsIntact());
}

// One script serving particles with and without its register, in turns:
// each count is served as its own, whichever ran before.
TEST(ParticleProgram, OneScriptServesParticlesOfEveryRegisterCountInTurn) {
	Script script;
	Bytecode::Instruction& add = PushOpcode(script, Bytecode::ADD);
	Reg(add, 0, 5);
	Reg(add, 1, 5);
	Const(add, 2, 1.0f);
	Bytecode::Instruction& copy = PushOpcode(script, Bytecode::SET);
	Reg(copy, 0, 0);
	Reg(copy, 1, 5);
	PushOpcode(script, Bytecode::SPRITE);
	ASSERT_NE(script.Compile(), nullptr);

	RecordingParticleSink wide(6);
	RecordingParticleSink narrow(4);
	RecordingParticleSink one(1);
	one.Registers()[0] = 9.0f;
	// Taking turns would expose a prepared form kept from the previous register count. The narrow
	// particles lose the write to register 5 and then read it as 0, so their x is 0 in each round,
	// while the wide one counts 1, 2, 3.
	for (int run = 1; run <= 3; ++run) {
		script.Execute(wide, wide.mParticle, 0.0f, 0.0f, wide.mBatch);
		script.Execute(narrow, narrow.mParticle, 0.0f, 0.0f, narrow.mBatch);
		script.Execute(one, one.mParticle, 0.0f, 0.0f, one.mBatch);
		EXPECT_EQ(wide.Registers()[5], static_cast<float>(run));
		EXPECT_EQ(wide.Registers()[0], static_cast<float>(run));
		EXPECT_EQ(narrow.Registers()[0], 0.0f);
		EXPECT_EQ(one.Registers()[0], 0.0f);
	}
	EXPECT_TRUE(wide.GuardsIntact());
	EXPECT_TRUE(narrow.GuardsIntact());
	EXPECT_TRUE(one.GuardsIntact());
	// a sprite of a particle without y starts at y 0
	ASSERT_EQ(one.mSprites.size(), 3u);
	EXPECT_EQ(one.mSprites[2].mYLoc, 0.0f);
	EXPECT_EQ(wide.mSprites[2].mXLoc, 3.0f);
}

TEST(ParticleProgram, SpritesCarryPremultipliedColourAndGlowTakesAlpha) {
	Script script;
	// The sprite comes first because sprite registers belong to the one opened last; the sets
	// below fill it in.
	PushOpcode(script, Bytecode::SPRITE);
	const float values[] = {1.0f, 0.5f, 0.0f, 0.5f, 1.0f};
	const uint32_t registers[] = {Bytecode::SPRITE_RED, Bytecode::SPRITE_GREEN, Bytecode::SPRITE_BLUE,
		Bytecode::SPRITE_OPACITY, Bytecode::SPRITE_GLOW};
	for (int i = 0; i < 5; ++i) {
		Bytecode::Instruction& set = PushOpcode(script, Bytecode::SET);
		Spr(set, 0, registers[i]);
		Const(set, 1, values[i]);
	}
	Bytecode::Instruction& index = PushOpcode(script, Bytecode::SET);
	Spr(index, 0, Bytecode::SPRITE_IDX);
	// A fractional index is cut, not rounded: 3.9 gives 3.
	Const(index, 1, 3.9f);
	// a second sprite from x as the script left it
	Bytecode::Instruction& move = PushOpcode(script, Bytecode::ADD);
	Reg(move, 0, 0);
	Reg(move, 1, 0);
	Const(move, 2, 10.0f);
	PushOpcode(script, Bytecode::SPRITE);
	ASSERT_NE(script.Compile(), nullptr);

	RecordingParticleSink sink(4);
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	ASSERT_EQ(sink.mSprites.size(), 2u);
	const AKUParticleSprite& first = sink.mSprites[0];
	// Red is 1 x 0.5 and green 0.5 x 0.5. Full glow takes alpha to 0 but leaves the colours scaled
	// by the opacity.
	EXPECT_EQ(first.mRed, 0.5f);
	EXPECT_EQ(first.mGreen, 0.25f);
	EXPECT_EQ(first.mBlue, 0.0f);
	EXPECT_EQ(first.mAlpha, 0.0f);
	EXPECT_EQ(first.mGfxID, 3);
	EXPECT_EQ(first.mXLoc, 0.0f);
	const AKUParticleSprite& second = sink.mSprites[1];
	EXPECT_EQ(second.mXLoc, 10.0f);
	EXPECT_EQ(second.mRed, 1.0f);
	EXPECT_EQ(second.mAlpha, 1.0f);
	EXPECT_EQ(second.mGfxID, 1);
	EXPECT_EQ(second.mXScl, 1.0f);
}

TEST(ParticleProgram, CycleAndWrapKeepOrdinaryValuesAndEndOnEveryInput) {
	struct Case {
		bool cycle;
		float a, b, c, expected;
	};
	// At this size subtracting 1 leaves a float unchanged, so a loop taking off one length at a
	// time would never end.
	const float huge = 1e30f;
	const float inf = INFINITY;
	// Cycle runs back and forth: 2.5 is past two lengths, an even count, so it rises to 0.5, while
	// 1.25 is past one and comes back down to 0.75. Wrap starts over at b on reaching c, so 1 in
	// 0..1 gives 0.
	const Case cases[] = {
		{true, 2.5f, 0.0f, 1.0f, 0.5f},
		{true, 1.25f, 0.0f, 1.0f, 0.75f},
		{true, -0.25f, 0.0f, 1.0f, 0.25f},
		{true, 3.0f, 1.0f, 1.0f, 1.0f}, // no length: b
		{true, inf, 0.0f, 1.0f, 0.0f},
		{true, huge, 0.0f, 1.0f, 0.0f},  // even
		{true, 16777217.0f * 2.0f + 2.0f, 0.0f, 1.0f, 0.0f},
		{false, -0.5f, 0.0f, 1.0f, 0.5f},
		{false, 1.0f, 0.0f, 1.0f, 0.0f},
		{false, 2.75f, 1.0f, 2.0f, 1.75f},
		{false, 0.5f, 1.0f, 1.0f, 1.0f},  // c = b
		{false, 0.5f, 1.0f, 0.0f, 1.0f},  // c < b
		{false, huge, 0.0f, 1.0f, 0.0f},
		{false, -huge, 0.0f, 3.0f, 1.0f}, // -1e30 is a multiple of 4, not of 3
		{false, 1000.25f, 0.0f, 1.0f, 0.25f},
	};
	for (const Case& test : cases) {
		const float result = test.cycle ? Program::Cycle(test.a, test.b, test.c) : Program::Wrap(test.a, test.b, test.c);
		EXPECT_TRUE(std::isfinite(result)) << test.a;
		if (test.a != -huge) EXPECT_EQ(result, test.expected) << (test.cycle ? "cycle " : "wrap ") << test.a;
		else {
			// The remainder depends on how 1e30 is rounded to a float, so only the range is
			// checked, b included and c not.
			EXPECT_GE(result, test.b);
			EXPECT_LT(result, test.c);
		}
	}
}

TEST(ParticleProgram, InstructionsComputeAsTheirTableSays) {
	struct Case {
		const char* what;
		uint8_t opcode;
		float a, b, c;
		float expected;
	};
	// vecAngle measures from the y axis, so (1, 0) is 90 degrees and (0, 1) is 0. Equal bounds
	// leave rand a single result.
	const Case cases[] = {
		{"sub", Bytecode::SUB, 5.0f, 2.0f, 0.0f, 3.0f},
		{"mul", Bytecode::MUL, 5.0f, 2.0f, 0.0f, 10.0f},
		{"div", Bytecode::DIV, 5.0f, 2.0f, 0.0f, 2.5f},
		{"vecAngle (1, 0)", Bytecode::VEC_ANGLE, 1.0f, 0.0f, 0.0f, 90.0f},
		{"vecAngle (0, 1)", Bytecode::VEC_ANGLE, 0.0f, 1.0f, 0.0f, 0.0f},
		{"cos 0", Bytecode::COS, 0.0f, 0.0f, 0.0f, 1.0f},
		{"rand 2..2", Bytecode::RAND, 2.0f, 2.0f, 0.0f, 2.0f},
	};
	for (const Case& test : cases) {
		Script script;
		Bytecode::Instruction& in = PushOpcode(script, test.opcode);
		Reg(in, 0, 0);
		const char* format = Bytecode::OpcodeFormat(test.opcode);
		const float operands[] = {test.a, test.b, test.c};
		// The format has one character per operand with the destination at 0, so constant i takes
		// operands[i - 1]. An opcode may have at most three inputs here, or the array would be
		// overrun.
		for (uint32_t i = 1; format[i]; ++i) Const(in, i, operands[i - 1]);
		ASSERT_NE(script.Compile(), nullptr) << test.what;
		RecordingParticleSink sink(4);
		script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
		EXPECT_FLOAT_EQ(sink.Registers()[0], test.expected) << test.what;
	}
}

TEST(ParticleProgram, VectorInstructionsStoreOnlyIntoBothDestinations) {
	Script script;
	Bytecode::Instruction& norm = PushOpcode(script, Bytecode::NORM);
	Reg(norm, 0, 0);
	Reg(norm, 1, 1);
	// A zero vector has no direction; the result is 0, 0 and not a number divided by zero.
	Const(norm, 2, 0.0f);
	Const(norm, 3, 0.0f);
	Bytecode::Instruction& randVec = PushOpcode(script, Bytecode::RAND_VEC);
	Reg(randVec, 0, 2);
	Reg(randVec, 1, 3);
	// Both bounds of the length are 2, so the direction is random but the length can be checked.
	Const(randVec, 2, 2.0f);
	Const(randVec, 3, 2.0f);
	Bytecode::Instruction& angle = PushOpcode(script, Bytecode::ANGLE_VEC);
	Reg(angle, 0, 4);
	Operand(angle, 1, Bytecode::PARAM_TYPE_CONST, 0); // no destination: nothing stored
	Const(angle, 2, 90.0f);
	ASSERT_NE(script.Compile(), nullptr);

	RecordingParticleSink sink(6);
	sink.Registers()[0] = 9.0f;
	sink.Registers()[1] = 9.0f;
	sink.Registers()[4] = 9.0f;
	srand(7);
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[0], 0.0f);
	EXPECT_EQ(sink.Registers()[1], 0.0f);
	EXPECT_NEAR(std::hypot(sink.Registers()[2], sink.Registers()[3]), 2.0f, 1e-5f);
	EXPECT_EQ(sink.Registers()[4], 9.0f);
}

TEST(ParticleProgram, EaseUsesTheNormalisedAgeAndEaseDeltaTheStepOfIt) {
	Script script;
	Bytecode::Instruction& ease = PushOpcode(script, Bytecode::EASE);
	Reg(ease, 0, 0);
	Const(ease, 1, 0.0f);
	Const(ease, 2, 10.0f);
	Operand(ease, 3, 0, 3); // linear
	Bytecode::Instruction& delta = PushOpcode(script, Bytecode::EASE_DELTA);
	Reg(delta, 0, 1);
	Const(delta, 1, 0.0f);
	Const(delta, 2, 10.0f);
	Operand(delta, 3, 0, 3);
	ASSERT_NE(script.Compile(), nullptr);
	RecordingParticleSink sink(4);
	sink.Registers()[1] = 1.0f;
	// Ease takes the age at the end of the step, 10 x 0.5 = 5. EaseDelta adds the change over the
	// step to what the register holds: 1 + 10 x (0.5 - 0.25) = 3.5.
	script.Execute(sink, sink.mParticle, 0.25f, 0.5f, sink.mBatch);
	EXPECT_FLOAT_EQ(sink.Registers()[0], 5.0f);
	EXPECT_FLOAT_EQ(sink.Registers()[1], 3.5f);
}
