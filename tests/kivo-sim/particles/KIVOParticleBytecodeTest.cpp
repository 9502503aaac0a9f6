/*
 * Covers the way of a particle script from pushed instructions through Compile to Execute, and the
 * check on finished buffers. Compile returns null when the bytes it wrote do not form a valid
 * buffer, and Execute then has nothing to run. Verify is also called directly on hand-made bytes,
 * so that each rule of the format fails by itself.
 */
#include "ParticleScriptFixtures.h"
#include "ParticleTestFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ParticleBytecode, AddCompilesToTenBytesAndTheEndAndAddsEachRun) {
	Script script;
	PushAddOneToX(script);
	ASSERT_NE(script.Compile(), nullptr);
	// One opcode byte, two register operands of 2 bytes and a constant of 5 (its type and four
	// bytes) make 10; the end byte makes 11.
	EXPECT_EQ(script.GetBytecodeSize(), 11u);
	EXPECT_EQ(script.GetBytecode()[10], 0);

	RecordingParticleSink sink(4);
	sink.Registers()[0] = 5.0f;
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	script.Execute(sink, sink.mParticle, 0.0f, 0.0f, sink.mBatch);
	// Registers carry over between runs: 5 + 1 + 1.
	EXPECT_EQ(sink.Registers()[0], 7.0f);
	EXPECT_TRUE(sink.mSprites.empty());
}

TEST(ParticleBytecode, AnEmptyScriptIsTheEndByteAndChangesNothing) {
	Script script;
	ASSERT_NE(script.Compile(), nullptr);
	EXPECT_EQ(script.GetBytecodeSize(), 1u);
	RecordingParticleSink sink(4);
	sink.Registers()[2] = 3.0f;
	script.Execute(sink, sink.mParticle, 0.0f, 1.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[2], 3.0f);
	EXPECT_TRUE(sink.mSprites.empty());
}

// Buffers the interpreter must never walk: each refused before any run.
TEST(ParticleBytecode, HandMadeBuffersAreRefusedBeforeRunning) {
	struct Case {
		const char* what;
		std::vector<uint8_t> bytes;
		bool valid;
	};
	const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
	// The end byte 0 must come exactly once as an instruction, in last place. Inside an operand a
	// 0 is plain data, as in register 0 of the valid add, so the check has to step by whole
	// instructions and cannot search for a zero.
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
		// For the empty vector data() may be null, so the size has to be looked at before any
		// byte.
		EXPECT_EQ(Bytecode::Verify(test.bytes.data(), test.bytes.size()), test.valid) << test.what;
	}
}

TEST(ParticleBytecode, ACompileThatMakesABadBufferLeavesNoScript) {
	// an unknown opcode, and an add given fewer operands than it takes
	Script unknown;
	unknown.PushInstruction(20, "");
	EXPECT_EQ(unknown.Compile(), nullptr);

	Script shortAdd;
	Reg(shortAdd.PushInstruction(Bytecode::ADD, "R"), 0, 0);
	EXPECT_EQ(shortAdd.Compile(), nullptr);
	// IsCompiled is true even though Compile returned null, so it does not tell whether there is
	// bytecode to run.
	EXPECT_TRUE(shortAdd.IsCompiled());

	// an instruction whose declared size is not what it writes
	Script lying;
	// The declared size is overwritten after the push, so only a comparison with the bytes really
	// written can notice it.
	PushOpcode(lying, Bytecode::TIME).mSize = 9;
	EXPECT_EQ(lying.Compile(), nullptr);

	RecordingParticleSink sink(4);
	sink.Registers()[0] = 2.0f;
	shortAdd.Execute(sink, sink.mParticle, 0.0f, 1.0f, sink.mBatch);
	EXPECT_EQ(sink.Registers()[0], 2.0f);
}
