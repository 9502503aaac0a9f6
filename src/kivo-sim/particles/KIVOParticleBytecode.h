#ifndef KIVO_PARTICLE_BYTECODE_H
#define KIVO_PARTICLE_BYTECODE_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

// A particle script's code as bytes: its opcodes and operand kinds, one
// instruction as the builder holds it, and the buffer the instructions are
// written into and checked before anything walks it.
class KIVOParticleBytecode {
public:
	// Operand types, in the high word of a packed operand.
	enum : uint8_t {
		PARAM_TYPE_CONST = 1,
		PARAM_TYPE_PARTICLE_REG = 2,
		PARAM_TYPE_SPRITE_REG = 4,
	};

	enum : uint8_t {
		END = 0,
		ADD,
		ANGLE_VEC,
		COS,
		CYCLE,
		DIV,
		EASE,
		EASE_DELTA,
		MUL,
		NORM,
		RAND,
		RAND_VEC,
		SET,
		SIN,
		SPRITE,
		SUB,
		TAN,
		TIME,
		VEC_ANGLE,
		WRAP,
		TOTAL_OPCODES,
	};

	enum : uint32_t {
		SPRITE_X_LOC,
		SPRITE_Y_LOC,
		SPRITE_ROT,
		SPRITE_X_SCL,
		SPRITE_Y_SCL,
		SPRITE_RED,
		SPRITE_GREEN,
		SPRITE_BLUE,
		SPRITE_OPACITY,
		SPRITE_GLOW,
		SPRITE_IDX,
		SPRITE_REGISTERS,
	};

	static constexpr uint32_t MAX_PARTICLE_REGISTERS = 256;
	static constexpr uint32_t MAX_OPERANDS = 8;

	// One instruction before compilation.
	struct Instruction {
		uint32_t mOpcode = END;
		uint32_t mParams[MAX_OPERANDS] = {};
		uint8_t mTypes[MAX_OPERANDS] = {};
		const char* mFormat = nullptr; // R destination, V value, I integer
		uint32_t mSize = 1;

		void Write(uint8_t*& cursor) const;
		// The bytes Write writes, from the format and operand types.
		size_t WrittenSize() const;
	};

	// The operand format of an opcode ("" for the end and sprite, null for
	// none of the nineteen).
	static const char* OpcodeFormat(uint32_t opcode);

	// Writes the instructions and the closing end. A buffer that is not
	// exactly what the instructions declared, or that fails the check, is
	// refused: false, and there are no bytes.
	bool Compile(const std::list<Instruction>& instructions);
	size_t GetSize() const { return mBytes.size(); }
	const uint8_t* GetBytes() const { return mBytes.empty() ? nullptr : mBytes.data(); }

	// Whether a buffer is one the interpreter may walk: known opcodes, every
	// operand of a known kind and inside the buffer, one end byte closing it
	// exactly at its end.
	static bool Verify(const uint8_t* bytes, size_t size);

private:
	std::vector<uint8_t> mBytes;
};

#endif
