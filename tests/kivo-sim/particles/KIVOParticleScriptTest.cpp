#include "ParticleTestFixtures.h"

#include "kivo-sim/particles/KIVOParticleBytecode.h"
#include "kivo-sim/particles/KIVOParticleProgram.h"
#include "kivo-sim/particles/KIVOParticleScript.h"
#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Script = KIVOParticleScript;
using Bytecode = KIVOParticleBytecode;
using Program = KIVOParticleProgram;

uint32_t Bits(float value) {
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// An instruction as the builder methods make it from packed operands.
void Operand(Bytecode::Instruction& instruction, uint32_t index, uint8_t type, uint32_t value) {
	instruction.mTypes[index] = type;
	instruction.mParams[index] = value;
	const char letter = instruction.mFormat[index];
	if (letter == 'R') instruction.mSize += 2;
	if (letter == 'V') instruction.mSize += type == Bytecode::PARAM_TYPE_CONST ? 5 : 2;
	if (letter == 'I') instruction.mSize += 4;
}

Bytecode::Instruction& Push(Script& script, uint8_t opcode) {
	return script.PushInstruction(opcode, Bytecode::OpcodeFormat(opcode));
}

void Reg(Bytecode::Instruction& in, uint32_t i, uint32_t reg) { Operand(in, i, Bytecode::PARAM_TYPE_PARTICLE_REG, reg); }
void Spr(Bytecode::Instruction& in, uint32_t i, uint32_t reg) { Operand(in, i, Bytecode::PARAM_TYPE_SPRITE_REG, reg); }
void Const(Bytecode::Instruction& in, uint32_t i, float v) { Operand(in, i, Bytecode::PARAM_TYPE_CONST, Bits(v)); }

// The script context: builder methods and class functions from Lua.
class ParticleScriptLua : public ::testing::Test {
protected:
	std::string Eval(const std::string& script) {
		std::string text = mContext.RunCaptured(script);
		while (!text.empty() && text.back() == '\n') text.pop_back();
		return text;
	}
	SimTestContext mContext;
};

// x = x + 1
void PushAddOneToX(Script& script) {
	Bytecode::Instruction& add = Push(script, Bytecode::ADD);
	Reg(add, 0, 0);
	Reg(add, 1, 0);
	Const(add, 2, 1.0f);
}

} // namespace

TEST(ParticleScript, AddCompilesToTenBytesAndTheEndAndAddsEachRun) {
	Script script;
	PushAddOneToX(script);
	ASSERT_NE(script.Compile(), nullptr);
	EXPECT_EQ(script.GetBytecodeSize(), 11u);
	EXPECT_EQ(script.GetBytecode()[10], 0);

	RecordingParticleSink sink(4);
	sink.Registers()[0] = 5.0f;
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[0], 7.0f);
	EXPECT_TRUE(sink.mSprites.empty());
}

// The lanes a batch is gathered in are its caller's: another caller running
// the same script meanwhile, in a batch of its own, leaves them as they were.
TEST(ParticleScript, BatchesOfTwoCallersOfOneScriptKeepApart) {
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
	script.Execute(other, other.mParticle, 0.0f, 0.0f, other.mBatch);
	program->RunBatch(first.mBatch, 2, first);
	EXPECT_EQ(first.Registers()[0], 11.0f);
	EXPECT_EQ(second.Registers()[0], 21.0f);
	EXPECT_EQ(other.Registers()[0], 31.0f);
}

TEST(ParticleScript, AnEmptyScriptIsTheEndByteAndChangesNothing) {
	Script script;
	ASSERT_NE(script.Compile(), nullptr);
	EXPECT_EQ(script.GetBytecodeSize(), 1u);
	RecordingParticleSink sink(4);
	sink.Registers()[2] = 3.0f;
	script.Execute(sink, sink.mParticle, 0.0f, 1.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[2], 3.0f);
	EXPECT_TRUE(sink.mSprites.empty());
}

TEST(ParticleScript, InstructionsAppendedAfterCompilingNeverRun) {
	Script script;
	script.Compile();
	Bytecode::Instruction& set = Push(script, Bytecode::SET);
	Reg(set, 0, 0);
	Const(set, 1, 9.0f);
	script.Compile();
	RecordingParticleSink sink(4);
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[0], 0.0f);
}

// Buffers the interpreter must never walk: each refused before any run.
TEST(ParticleScript, HandMadeBuffersAreRefusedBeforeRunning) {
	struct Case {
		const char* what;
		std::vector<uint8_t> bytes;
		bool valid;
	};
	const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
	const Case cases[] = {
		{"end byte alone", {0}, true},
		{"add x, x, 1", {1, 2, 0, 2, 0, 1, one[0], one[1], one[2], one[3], 0}, true},
		{"sprite then end", {14, 0}, true},
		{"empty buffer", {}, false},
		{"opcode 20", {20, 0}, false},
		{"opcode 255", {255, 0}, false},
		{"no end byte", {14}, false},
		{"end byte before the end", {0, 14, 0}, false},
		{"operand cut off", {1, 2, 0, 2, 0, 1, one[0], one[1]}, false},
		{"constant cut off by the end byte", {12, 2, 0, 1, 0, 0, 0}, false},
		{"operand type 0", {12, 2, 0, 0, 0, 0}, false},
		{"operand type 3", {12, 3, 0, 2, 0, 0}, false},
		{"sprite register 11", {12, 4, 11, 2, 0, 0}, false},
		{"ease without its mode", {6, 2, 0, 2, 0, 2, 1, 0}, false},
	};
	for (const Case& test : cases) {
		EXPECT_EQ(Bytecode::Verify(test.bytes.data(), test.bytes.size()), test.valid) << test.what;
	}
}

TEST(ParticleScript, ACompileThatMakesABadBufferLeavesNoScript) {
	// an unknown opcode, and an add given fewer operands than it takes
	Script unknown;
	unknown.PushInstruction(20, "");
	EXPECT_EQ(unknown.Compile(), nullptr);

	Script shortAdd;
	Reg(shortAdd.PushInstruction(Bytecode::ADD, "R"), 0, 0);
	EXPECT_EQ(shortAdd.Compile(), nullptr);
	EXPECT_TRUE(shortAdd.IsCompiled());

	// an instruction whose declared size is not what it writes
	Script lying;
	Push(lying, Bytecode::TIME).mSize = 9;
	EXPECT_EQ(lying.Compile(), nullptr);

	RecordingParticleSink sink(4);
	sink.Registers()[0] = 2.0f;
	shortAdd.Execute(sink, sink.mParticle, 0.0f, 1.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[0], 2.0f);
}

TEST(ParticleScript, RegistersPastTheParticleReadZeroAndTakeNoWrite) {
	// a particle of 6 registers inside guard values
	Script script;
	Bytecode::Instruction& set = Push(script, Bytecode::SET);
	Reg(set, 0, 255);
	Const(set, 1, 7.0f);
	Bytecode::Instruction& add = Push(script, Bytecode::ADD);
	Reg(add, 0, 5);
	Reg(add, 1, 255);
	Const(add, 2, 1.0f);
	Bytecode::Instruction& fromSixth = Push(script, Bytecode::SET);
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
TEST(ParticleScript, OneScriptServesParticlesOfEveryRegisterCountInTurn) {
	Script script;
	Bytecode::Instruction& add = Push(script, Bytecode::ADD);
	Reg(add, 0, 5);
	Reg(add, 1, 5);
	Const(add, 2, 1.0f);
	Bytecode::Instruction& copy = Push(script, Bytecode::SET);
	Reg(copy, 0, 0);
	Reg(copy, 1, 5);
	Push(script, Bytecode::SPRITE);
	ASSERT_NE(script.Compile(), nullptr);

	RecordingParticleSink wide(6);
	RecordingParticleSink narrow(4);
	RecordingParticleSink one(1);
	one.Registers()[0] = 9.0f;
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

TEST_F(ParticleScriptLua, SpriteRegistersPastTheElevenAreSettledAtCompile) {
	ASSERT_EQ(mContext.Run(
				  "s = KIVOParticleScript.new()\n"
				  "local S = KIVOParticleScript\n"
				  "s:sprite()\n"
				  "s:set(S.SPRITE_X_LOC + 200, S.packConst(5))\n" // no such register: no write
				  "s:set(S.SPRITE_Y_LOC, S.SPRITE_X_LOC + 200)\n" // reads 0
				  "s:set(S.SPRITE_ROT, S.packConst(30))\n"),
		0);
	Script* script = GlobalObject<Script>("s");
	ASSERT_NE(script, nullptr);
	ASSERT_NE(script->Compile(), nullptr);
	RecordingParticleSink sink(4);
	sink.Registers()[0] = 2.0f;
	sink.Registers()[1] = 3.0f;
	script->Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	ASSERT_EQ(sink.mSprites.size(), 1u);
	EXPECT_EQ(sink.mSprites[0].mXLoc, 2.0f);
	EXPECT_EQ(sink.mSprites[0].mYLoc, 0.0f);
	EXPECT_EQ(sink.mSprites[0].mZRot, 30.0f);
	EXPECT_TRUE(sink.GuardsIntact());
}

TEST_F(ParticleScriptLua, PackedOperandsNameRegistersAndConstants) {
	EXPECT_EQ(Eval("local S = KIVOParticleScript\n"
				   "print(S.PARTICLE_X, S.SPRITE_X_LOC, S.packReg(1) - S.PARTICLE_X, S.packReg() - S.PARTICLE_X,\n"
				   "  S.packReg(253) - S.PARTICLE_X, S.packReg(-1) - S.PARTICLE_X, S.packConst(1) - 4294967296)"),
		"8589934592\t17179869184\t4\t3\t0\t2\t1065353216");
}

TEST_F(ParticleScriptLua, BuilderMethodsReadPackedNumbersOnly) {
	// set x to a plain 5 (the constant 0), set y into a constant (no destination)
	ASSERT_EQ(mContext.Run(
				  "s = KIVOParticleScript.new()\n"
				  "local S = KIVOParticleScript\n"
				  "s:set(S.PARTICLE_X, 5)\n"
				  "s:set(S.packConst(3), S.packConst(9))\n"
				  "s:add(S.packReg(1), S.packReg(1), S.packConst(1))\n"
				  "s:time(S.packReg(2))\n"
				  "s.add(nil)\n"),
		0);
	Script* script = GlobalObject<Script>("s");
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(script->GetInstructionCount(), 4u);
	ASSERT_NE(script->Compile(), nullptr);
	RecordingParticleSink sink(6);
	sink.Registers()[0] = 4.0f;
	sink.Registers()[4] = 1.0f;
	script->Execute(sink, sink.mParticle, 0.25f, 0.5f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[0], 0.0f);
	EXPECT_EQ(sink.Registers()[4], 2.0f);
	EXPECT_EQ(sink.Registers()[5], 0.5f);
	for (int i = 1; i < 4; ++i) EXPECT_EQ(sink.Registers()[i], 0.0f) << i;
}

TEST(ParticleScript, SpritesCarryPremultipliedColourAndGlowTakesAlpha) {
	Script script;
	Push(script, Bytecode::SPRITE);
	const float values[] = {1.0f, 0.5f, 0.0f, 0.5f, 1.0f};
	const uint32_t registers[] = {Bytecode::SPRITE_RED, Bytecode::SPRITE_GREEN, Bytecode::SPRITE_BLUE,
		Bytecode::SPRITE_OPACITY, Bytecode::SPRITE_GLOW};
	for (int i = 0; i < 5; ++i) {
		Bytecode::Instruction& set = Push(script, Bytecode::SET);
		Spr(set, 0, registers[i]);
		Const(set, 1, values[i]);
	}
	Bytecode::Instruction& index = Push(script, Bytecode::SET);
	Spr(index, 0, Bytecode::SPRITE_IDX);
	Const(index, 1, 3.9f);
	// a second sprite from x as the script left it
	Bytecode::Instruction& move = Push(script, Bytecode::ADD);
	Reg(move, 0, 0);
	Reg(move, 1, 0);
	Const(move, 2, 10.0f);
	Push(script, Bytecode::SPRITE);
	ASSERT_NE(script.Compile(), nullptr);

	RecordingParticleSink sink(4);
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	ASSERT_EQ(sink.mSprites.size(), 2u);
	const AKUParticleSprite& first = sink.mSprites[0];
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

TEST(ParticleScript, CycleAndWrapKeepOrdinaryValuesAndEndOnEveryInput) {
	struct Case {
		bool cycle;
		float a, b, c, expected;
	};
	const float huge = 1e30f;
	const float inf = INFINITY;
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
			EXPECT_GE(result, test.b);
			EXPECT_LT(result, test.c);
		}
	}
}

TEST(ParticleScript, InstructionsComputeAsTheirTableSays) {
	struct Case {
		const char* what;
		uint8_t opcode;
		float a, b, c;
		float expected;
	};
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
		Bytecode::Instruction& in = Push(script, test.opcode);
		Reg(in, 0, 0);
		const char* format = Bytecode::OpcodeFormat(test.opcode);
		const float operands[] = {test.a, test.b, test.c};
		for (uint32_t i = 1; format[i]; ++i) Const(in, i, operands[i - 1]);
		ASSERT_NE(script.Compile(), nullptr) << test.what;
		RecordingParticleSink sink(4);
		script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
		EXPECT_FLOAT_EQ(sink.Registers()[0], test.expected) << test.what;
	}
}

TEST(ParticleScript, VectorInstructionsStoreOnlyIntoBothDestinations) {
	Script script;
	Bytecode::Instruction& norm = Push(script, Bytecode::NORM);
	Reg(norm, 0, 0);
	Reg(norm, 1, 1);
	Const(norm, 2, 0.0f);
	Const(norm, 3, 0.0f);
	Bytecode::Instruction& randVec = Push(script, Bytecode::RAND_VEC);
	Reg(randVec, 0, 2);
	Reg(randVec, 1, 3);
	Const(randVec, 2, 2.0f);
	Const(randVec, 3, 2.0f);
	Bytecode::Instruction& angle = Push(script, Bytecode::ANGLE_VEC);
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

TEST(ParticleScript, EaseUsesTheNormalisedAgeAndEaseDeltaTheStepOfIt) {
	Script script;
	Bytecode::Instruction& ease = Push(script, Bytecode::EASE);
	Reg(ease, 0, 0);
	Const(ease, 1, 0.0f);
	Const(ease, 2, 10.0f);
	Operand(ease, 3, 0, 3); // linear
	Bytecode::Instruction& delta = Push(script, Bytecode::EASE_DELTA);
	Reg(delta, 0, 1);
	Const(delta, 1, 0.0f);
	Const(delta, 2, 10.0f);
	Operand(delta, 3, 0, 3);
	ASSERT_NE(script.Compile(), nullptr);
	RecordingParticleSink sink(4);
	sink.Registers()[1] = 1.0f;
	script.Execute(sink, sink.mParticle, 0.25f, 0.5f, sink.mBatch);
	EXPECT_FLOAT_EQ(sink.Registers()[0], 5.0f);
	EXPECT_FLOAT_EQ(sink.Registers()[1], 3.5f);
}
