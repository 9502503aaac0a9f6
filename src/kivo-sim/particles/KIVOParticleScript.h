#ifndef KIVO_PARTICLE_SCRIPT_H
#define KIVO_PARTICLE_SCRIPT_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/particles/KIVOParticle.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

// A particle program built from Lua one instruction per call, compiled once
// into a byte buffer, decoded for the interpreter, which runs it over batches
// of particles each step.
class KIVOParticleScript : public virtual KIVOLuaObject {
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

		// Reads one operand per format letter from the stack index on.
		void Parse(KIVOLuaState& state, int index);
		void Write(uint8_t*& cursor) const;
	};

	KIVOParticleScript();
	~KIVOParticleScript() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleScript"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	static uint64_t Pack(uint32_t value, uint32_t type) {
		return static_cast<uint64_t>(value) + (static_cast<uint64_t>(type) << 32);
	}
	// The operand format of an opcode ("" for the end and sprite, null for
	// none of the nineteen).
	static const char* OpcodeFormat(uint32_t opcode);

	Instruction& PushInstruction(uint32_t opcode, const char* format);
	// The bytecode, compiled the first time. A buffer that fails the check
	// is refused (logged) and the script then has none: null.
	const uint8_t* Compile();
	bool IsCompiled() const { return mCompiled; }
	size_t GetBytecodeSize() const { return mBytecode.size(); }
	const uint8_t* GetBytecode() const { return mBytecode.empty() ? nullptr : mBytecode.data(); }
	size_t GetInstructionCount() const { return mInstructions.size(); }

	// Whether a buffer is one the interpreter may walk: known opcodes, every
	// operand of a known kind and inside the buffer, one end byte closing it
	// exactly at its end.
	static bool VerifyBytecode(const uint8_t* bytes, size_t size);

	// Particles a batch runs together: each instruction goes over all of
	// them before the next, so its dispatch is paid once a batch.
	static constexpr uint32_t LANES = 64;
	// The rows of a batch holding each particle's age over its term before
	// and after the step.
	static constexpr uint32_t ROW_T0 = 2;
	static constexpr uint32_t ROW_T1 = 3;

	// One instruction of the checked bytecode as the interpreter runs it: its
	// operands decoded to rows of the batch (destinations first, then
	// values, in the order of the format).
	struct Step {
		uint32_t mOpcode;
		uint32_t mRows[4];
		uint32_t mMode; // the ease mode
	};

	// A particle register and the row of the batch that holds it.
	struct RegisterRow {
		uint8_t mRegister;
		uint32_t mRow;
	};

	// The decoded bytecode and the batch it runs over: one row of LANES
	// floats for each particle register the script uses, sprite register,
	// constant, the ages and the zero and discard rows. Only the registers
	// read and written pass between the particles and their rows.
	struct Program {
		std::vector<Step> mSteps;
		std::vector<RegisterRow> mReads;
		std::vector<RegisterRow> mWrites;
		std::vector<float> mRows;
		// the rows a sprite starts its x and y from
		uint32_t mSpriteX = 0;
		uint32_t mSpriteY = 0;
		// the sprite registers a sprite start sets, past x and y: those the
		// script writes; the rest keep their start values
		std::vector<uint32_t> mStartRows;
		// the deck index of every sprite when the script never sets it
		bool mFixedIndex = false;
		int32_t mIndex = 0;
		// whether a sprite register is read before the first sprite starts
		bool mSpriteReadFirst = false;
		// sprites a particle pushes before its last, kept until the batch
		// ends so the ring takes each particle's sprites together
		uint32_t mEarlySprites = 0;
		std::vector<AKUParticleSprite> mEarly;
		// 1 for a script drawing random numbers: its draws stay in the order
		// of the particles' steps, between whatever else draws
		uint32_t mWidth = LANES;
		// x and y, which most scripts read, are gathered as each particle is
		// added, into their rows or the discard row (the offsets of those
		// rows); the other registers read as the batch runs
		bool mGatherXY = false;
		uint32_t mXOffset = 0;
		uint32_t mYOffset = 0;
		// the particles of the batch being gathered
		float* mParticles[LANES] = {};
	};

	// Runs the bytecode on one particle; t0 and t1 are its age over its term
	// before and after the step. Sprites go to the system.
	void Execute(KIVOParticleSink& system, KIVOParticle& particle, float t0, float t1);
	// Execute split for a run of particles of one system: the program for
	// its register count, settled once (null when there is none); then the
	// particles added to its batch one lane after the other, up to its
	// width, and the batch run, its particles in the order of their lanes.
	// Nothing else runs this script while a batch is gathered.
	Program* Prepare(const KIVOParticleSink& system);
	// Inline: a call a particle costs as much as the rest of its gathering.
	// x and y are read before anything is stored, so the values the caller
	// just stored are taken as they are, not loaded back from the store.
	static void AddParticle(Program& program, uint32_t lane, float* registers, float t0, float t1) {
		float* const rows = program.mRows.data();
		if (program.mGatherXY) {
			const float x = registers[0];
			const float y = registers[1];
			rows[program.mXOffset + lane] = x;
			rows[program.mYOffset + lane] = y;
		}
		rows[(ROW_T0 * LANES) + lane] = t0;
		rows[(ROW_T1 * LANES) + lane] = t1;
		program.mParticles[lane] = registers;
	}
	static void RunBatch(Program& program, uint32_t lanes, KIVOParticleSink& system);

	// The arithmetic of the two looping instructions, shared with tests.
	static float Cycle(float a, float b, float c);
	static float Wrap(float a, float b, float c);

private:
	// Decodes the checked bytecode for particles of `count` registers: those
	// at or past it read the zero row and write the discard row.
	void Decode(Program& program, uint32_t count);

	static int _packConst(lua_State* L);
	static int _packReg(lua_State* L);
	template <uint8_t OPCODE>
	static int _instruction(lua_State* L);

	std::list<Instruction> mInstructions;
	std::vector<uint8_t> mBytecode;
	bool mCompiled = false;

	// The decoded bytecode, for any particle with more registers than
	// mRegistersUsed; and the last one decoded for a particle with fewer.
	Program mProgram;
	Program mNarrowProgram;
	uint32_t mNarrowCount = 0;
	// One past the highest particle register the script reads or writes
	// (x and y included when it draws).
	uint32_t mRegistersUsed = 0;
};

#endif
