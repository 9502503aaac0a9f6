/*
 * Appends instructions to a particle script and fills in their operands from C++. PushOpcode comes
 * first, because it gives the instruction the format that Operand reads; Reg, Spr and Const then
 * each fill one operand by index. The instruction's size grows with each call, so an operand set
 * twice is counted twice.
 */
#ifndef PARTICLE_SCRIPT_FIXTURES_H
#define PARTICLE_SCRIPT_FIXTURES_H

#include "kivo-sim/particles/KIVOParticleBytecode.h"
#include "kivo-sim/particles/KIVOParticleProgram.h"
#include "kivo-sim/particles/KIVOParticleScript.h"

#include <cstdint>
#include <cstring>

// Particle scripts built in code, instruction by instruction, as the
// builder methods build them from Lua.
using Script = KIVOParticleScript;
using Bytecode = KIVOParticleBytecode;
using Program = KIVOParticleProgram;

inline uint32_t Bits(float value) {
	// Copies the representation, where a cast would convert the value: 1.0f gives 0x3F800000, not
	// 1.
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// An instruction as the builder methods make it from packed operands.
inline void Operand(Bytecode::Instruction& instruction, uint32_t index, uint8_t type, uint32_t value) {
	instruction.mTypes[index] = type;
	instruction.mParams[index] = value;
	const char letter = instruction.mFormat[index];
	if (letter == 'R') instruction.mSize += 2;
	// A V operand's size depends on its type: 5 for a constant, 2 for a register. Other format
	// letters ignore the type.
	if (letter == 'V') instruction.mSize += type == Bytecode::PARAM_TYPE_CONST ? 5 : 2;
	if (letter == 'I') instruction.mSize += 4;
}

inline Bytecode::Instruction& PushOpcode(Script& script, uint8_t opcode) {
	return script.PushInstruction(opcode, Bytecode::OpcodeFormat(opcode));
}

inline void Reg(Bytecode::Instruction& in, uint32_t i, uint32_t reg) { Operand(in, i, Bytecode::PARAM_TYPE_PARTICLE_REG, reg); }
inline void Spr(Bytecode::Instruction& in, uint32_t i, uint32_t reg) { Operand(in, i, Bytecode::PARAM_TYPE_SPRITE_REG, reg); }
inline void Const(Bytecode::Instruction& in, uint32_t i, float v) { Operand(in, i, Bytecode::PARAM_TYPE_CONST, Bits(v)); }

// x = x + 1
inline void PushAddOneToX(Script& script) {
	// Register 0 is x, both the destination (operand 0) and the first term (operand 1).
	Bytecode::Instruction& add = PushOpcode(script, Bytecode::ADD);
	Reg(add, 0, 0);
	Reg(add, 1, 0);
	Const(add, 2, 1.0f);
}

#endif
