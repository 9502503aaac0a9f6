/*
 * Builds particle scripts from C++ and from Lua and runs them on a recording sink, checking how
 * operands are packed and what compiling settles. The Lua tests that run a script keep it in the
 * global s, fetch the object behind it, compile it and then execute it.
 */
#include "ParticleScriptFixtures.h"
#include "ParticleTestFixtures.h"

#include "kivo-sim/sim/SimTestContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

} // namespace

TEST(ParticleScript, InstructionsAppendedAfterCompilingNeverRun) {
	Script script;
	// Compiling closes even an empty script: the set comes too late, the second Compile doesn't
	// pick it up, and x stays 0.
	script.Compile();
	Bytecode::Instruction& set = PushOpcode(script, Bytecode::SET);
	Reg(set, 0, 0);
	Const(set, 1, 9.0f);
	script.Compile();
	RecordingParticleSink sink(4);
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[0], 0.0f);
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
	// A sprite starts at the particle's x and y, here 2 and 3, so x 2 shows the dropped write and
	// y 0 the read of a missing register.
	ASSERT_EQ(sink.mSprites.size(), 1u);
	EXPECT_EQ(sink.mSprites[0].mXLoc, 2.0f);
	EXPECT_EQ(sink.mSprites[0].mYLoc, 0.0f);
	EXPECT_EQ(sink.mSprites[0].mZRot, 30.0f);
	EXPECT_TRUE(sink.GuardsIntact());
}

TEST_F(ParticleScriptLua, PackedOperandsNameRegistersAndConstants) {
	// The upper 32 bits tell the kind of operand, the lower ones hold the index or the constant's
	// float bits, 1065353216 for 1.0. packReg(n) gives index n + 3 in 8 bits: 1 is index 4, the
	// first past the particle's own four, and 253 wraps to 0.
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
	// Two sets, the add and the time; the call on nil appends nothing.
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
